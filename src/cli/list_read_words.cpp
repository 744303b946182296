#include "cli/list_read_words.h"

#include <ostream>

namespace corvane {

void PrintUnusableLines(const ListRead& read, const std::string& name, std::ostream& err) {
  for (const ListLineProblem& problem : read.problems) {
    err << "宝贝列表 " << name << " 第 " << problem.line << " 行无法使用：" << problem.Reason()
        << "\n";
  }
}

}  // namespace corvane
