/*
 * Counts opens and reads of one path with one of two kernel notification interfaces, chosen by
 * scope. inotify sees every process, while fanotify reports the acting pid, so only this process's
 * events are counted. Both descriptors are non-blocking, so opens() and reads() drain whatever is
 * queued and return running totals without waiting.
 */
#include "support/file_events.h"

#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace vireo::testing {

FileEvents::FileEvents(const std::string& path, Scope scope) : scope_(scope) {
  if (scope_ == kAnyProcess) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    watching_ = fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS) >= 0;
  } else {
    fd_ = fanotify_init(FAN_CLASS_NOTIF | FAN_NONBLOCK | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
    watching_ = fd_ >= 0 && fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN | FAN_ACCESS, AT_FDCWD,
                                          path.c_str()) == 0;
  }
}

FileEvents::~FileEvents() {
  if (fd_ >= 0) close(fd_);
}

void FileEvents::drain() {
  if (!watching_) return;
  if (scope_ == kAnyProcess) {
    drainInotify();
  } else {
    drainFanotify();
  }
}

void FileEvents::drainInotify() {
  alignas(inotify_event) char buffer[4096];
  // Reads until read returns no more data on the non-blocking descriptor; each record is a fixed
  // header followed by len name bytes, so p advances by both.
  for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
    for (char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      if (event->mask & IN_OPEN) ++opens_;
      if (event->mask & IN_ACCESS) ++reads_;
      p += sizeof(inotify_event) + event->len;
    }
  }
}

void FileEvents::drainFanotify() {
  alignas(fanotify_event_metadata) char buffer[4096];
  for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
    for (char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const fanotify_event_metadata*>(p);
      if (event->fd >= 0) close(event->fd);  // each event comes with a descriptor of the file
      // Events from other processes are dropped, but their descriptors are still closed above, so
      // none leak.
      if (event->pid == getpid()) {
        if (event->mask & FAN_OPEN) ++opens_;
        if (event->mask & FAN_ACCESS) ++reads_;
      }
      p += event->event_len;
    }
  }
}

int FileEvents::opens() {
  drain();
  return opens_;
}

int FileEvents::reads() {
  drain();
  return reads_;
}

}  // namespace vireo::testing
