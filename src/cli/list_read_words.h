#pragma once

// How both commands word a list read (ReadListForJob) on their error stream, so that `copy
// --list` and `list --append` name an unusable line alike.

#include <iosfwd>
#include <string>

#include "collect/list_file.h"

namespace corvane {

// One error line for each unusable line the read named, in line order:
// "宝贝列表 NAME 第 N 行无法使用：REASON".
void PrintUnusableLines(const ListRead& read, const std::string& name, std::ostream& err);

}  // namespace corvane
