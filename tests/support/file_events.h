// Counts the opens and reads of one file while it is watched, so that a
// test can show that something is read once:
//
//   vireo::testing::FileEvents bundle(path, vireo::testing::FileEvents::kThisProcess);
//   fetch();
//   EXPECT_EQ(bundle.opens(), 0);
//
// Every process's events (inotify), or only this process's (fanotify, which
// needs root's rights: watching() is false without them). Take the counts
// after each step: both merge repeated events that have not been read yet.
#pragma once

#include <string>

namespace vireo::testing {

class FileEvents {
 public:
  enum Scope { kAnyProcess, kThisProcess };

  explicit FileEvents(const std::string& path, Scope scope = kAnyProcess);
  ~FileEvents();
  FileEvents(const FileEvents&) = delete;
  FileEvents& operator=(const FileEvents&) = delete;

  bool watching() const { return watching_; }
  // Totals since the watch began.
  int opens();
  int reads();

 private:
  void drain();
  void drainInotify();
  void drainFanotify();

  Scope scope_;
  int fd_ = -1;
  bool watching_ = false;
  int opens_ = 0;
  int reads_ = 0;
};

}  // namespace vireo::testing
