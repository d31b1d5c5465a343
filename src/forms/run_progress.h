#pragma once
// How far the run in progress has come: files done out of files found, and
// the file being worked on. The runs set it once per file; a window shows it
// as a progress bar, a terminal as a line.

#include "platform/model.h"
#include "platform/ustring.h"

namespace larkspire {

class TRunProgress : public Model {
 public:
  // True from Start to Finish.
  bool Active() const { return m_active; }
  int FilesDone() const { return m_done; }
  int FilesTotal() const { return m_total; }
  // The file being worked on; empty before the first.
  const UString& CurrentFile() const { return m_current; }

  // A run begins with `total` files to work on (0 while not yet known).
  void Start(int total);
  // `done` files are finished and `file` is worked on now.
  void SetFile(int done, UStringView file);
  // All `done` files are finished; the file name stays.
  void SetDone(int done);
  // The run has ended, however.
  void Finish();

 private:
  bool m_active = false;
  int m_done = 0;
  int m_total = 0;
  UString m_current;
};

}  // namespace larkspire
