#pragma once

// The few system calls base's file code is built on, one whole file per platform
// (files_posix.cpp, files_win.cpp): files.cpp, temporary_file.cpp and file_lock.cpp hold the rules
// once and call these. A file is a C runtime descriptor on both platforms; paths reach Windows as
// UTF-16. Internal to base; safe from any thread.
//
// Other programs open Corvane's files while it works: a virus scanner, a backup tool or a search
// indexer reads a file the moment it appears or changes, and a user's editor may have it open.
// Corvane's own opens therefore never stand in another program's way (on Windows they share
// reading, writing and deletion), and a call that another program's open refuses for a moment
// (a rename over the file, its deletion, an open; on Windows) is tried again after short, growing
// pauses for about two seconds before it fails with the system's reason.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::file_calls {

// Why a call failed: the system's text, and whether the name was already taken or the lock held.
struct CallError {
  enum class Kind { kOther, kExists, kBusy };
  Kind kind = Kind::kOther;
  std::string text;
};

// A new file for writing; kExists when the name is taken. -1 on failure.
int CreateNew(const std::filesystem::path& path, CallError* error);

// The file for reading and writing, made when missing. -1 on failure. On Windows a file whose
// removal waits for another program's open to close is waited for like a file held by it.
int OpenOrCreate(const std::filesystem::path& path, CallError* error);

// An existing file for reading. -1 on failure.
int OpenForReading(const std::filesystem::path& path, CallError* error);

// Reads at most size bytes into buffer: the number read, 0 at the end of the file, -1 on failure.
long long ReadSome(int fd, char* buffer, size_t size, CallError* error);

// Gives the new file the permissions of the file it will replace (POSIX; nothing on Windows,
// where a replaced file's rights come from its folder).
void KeepPermissions(int fd, const std::filesystem::path& replaced);

// Writes all the bytes.
bool WriteAll(int fd, std::string_view bytes, CallError* error);

// Puts the file's data on the disk, not only in the system's cache.
bool Sync(int fd, CallError* error);

bool Close(int fd, CallError* error);

// Renames from over to, replacing what is there; with write_through the rename itself reaches
// the disk before the call returns (Windows; POSIX renames are ordered after the synced data).
bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                     bool write_through, CallError* error);

// Removes the file. True when it is gone, also when it was never there.
bool Remove(const std::filesystem::path& path, CallError* error);

// Takes an exclusive lock on the open file without waiting; kBusy when another holder has it.
// The lock belongs to the open file (a second open in this process is refused as well) and the
// system drops it when the descriptor is closed or the process ends.
bool TryLockExclusive(int fd, CallError* error);

// True when the open file is the one the path names right now: a file removed or replaced after
// it was opened is not. False when the path names nothing or cannot be asked about.
bool IsFileAtPath(int fd, const std::filesystem::path& path);

// This process's number, to tell its temporary names from another process's.
unsigned long ProcessNumber();

}  // namespace corvane::file_calls
