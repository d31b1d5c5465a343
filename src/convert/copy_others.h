#pragma once
// The rest of the tree: every file below the source folder that a convert
// run does not write, copied byte for byte to its place below the
// destination folder, so that the destination holds the whole tree.

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "convert/write_gate.h"
#include "forms/main_form.h"

namespace larkspire {

// One entry of the source tree to be recreated below the destination.
struct TOtherEntry {
  enum class Kind { Folder, File, Link };
  Kind kind;
  UString source;        // the path as the check run spells it
  std::string target;    // its destination copy
  std::string linkText;  // for a link: what the new link says
};

class TOtherFiles {
 public:
  // `written`: the listed files the run writes (the file column of the
  // ticked rows).
  TOtherFiles(TForm1Controls& form, const TRunLayout& layout, std::unordered_set<UString> written);

  // Walks the source tree, hidden entries included, leaving out the files
  // in `written` (links too: the run writes them as converted files) and
  // the destination folder when it lies inside. A link whose target lies
  // inside the source folder is kept as a link; any other link, and
  // anything but files, folders and links, is logged as passed over.
  void Collect();
  // The first entry the gate refuses, before anything is written.
  std::optional<TRefusal> FirstRefusal(TWriteGate& gate) const;
  // Creates the folders, copies the files with their modes and times,
  // makes the links, then gives the folders their modes and times. Each
  // file or link is logged with "コピーしました。" and counted in
  // form.copiedOthers. False after the failure's log line and message box,
  // or on abort (abort flag set, nothing more written). Every write
  // passes `gate`.
  bool Copy(TWriteGate& gate);

  const std::vector<TOtherEntry>& Entries() const { return m_entries; }

 private:
  void Walk(const std::string& folder, const UString& folderText, int depth);
  void AddLink(const std::string& path, const UString& text);

  TForm1Controls& m_form;
  TRunFolders m_folders;
  std::unordered_set<UString> m_written;
  std::string m_realSource;       // with a trailing "/"
  std::string m_realDestination;  // the destination folder's real path
  std::vector<TOtherEntry> m_entries;
};

}  // namespace larkspire
