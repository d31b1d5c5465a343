#include "convert/copy_others.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "analysis/destination.h"
#include "forms/messages.h"
#include "platform/files.h"

namespace larkspire {

namespace msg = messages;
namespace fs = std::filesystem;

namespace {

// Deeper trees are passed over as the check run passes them over.
constexpr int kMaxDepth = 256;

std::string RealPath(const std::string& path) {
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  return ec ? std::string() : real.string();
}

// `real` is `folder` (ending with "/") or lies below it.
bool Inside(const std::string& real, const std::string& folder) {
  return !real.empty() && WithDelimiter(real).starts_with(folder);
}

std::vector<std::string> SortedNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TOtherFiles::TOtherFiles(TForm1Controls& form, const TRunLayout& layout, std::unordered_set<UString> written)
    : m_form(form), m_folders(layout.folders), m_written(std::move(written)), m_realSource(layout.source),
      m_realDestination(layout.destination) {
  // Without its trailing "/", as RealPath gives a folder.
  if (m_realDestination.size() > 1) m_realDestination.pop_back();
}

void TOtherFiles::Collect() {
  m_entries.clear();
  const UString sourceText = m_folders.source;
  const UString prefix = !sourceText.empty() && sourceText.back() == u'/' ? sourceText : sourceText + u'/';
  Walk(TextToPath(prefix), prefix, 0);
}

void TOtherFiles::Walk(const std::string& folder, const UString& folderText, int depth) {
  for (const std::string& name : SortedNames(folder)) {
    const std::string path = folder + name;
    const UString text = folderText + PathToText(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // The destination inside the source: its files are the run's output.
      if (!m_realDestination.empty() && RealPath(path) == m_realDestination) continue;
      if (depth + 1 >= kMaxDepth) {
        m_form.LogSkipped(text + msg::kLogTooDeep);
        continue;
      }
      m_entries.push_back({TOtherEntry::Kind::Folder, text,
                           DestinationCopy(m_folders.source, m_folders.destination, text), {}});
      Walk(path + kPathDelim, text + u'/', depth + 1);
    } else if (m_written.contains(text)) {
      // The run writes it, converted (a link too: a link to the original
      // would bring back what the run removed).
      continue;
    } else if (S_ISLNK(st.st_mode)) {
      AddLink(path, text);
    } else if (S_ISREG(st.st_mode)) {
      m_entries.push_back({TOtherEntry::Kind::File, text,
                           DestinationCopy(m_folders.source, m_folders.destination, text), {}});
    } else {
      m_form.LogSkipped(text + msg::kLogNotCopied);
    }
  }
}

void TOtherFiles::AddLink(const std::string& path, const UString& text) {
  std::error_code ec;
  const fs::path said = fs::read_symlink(path, ec);
  const std::string real = ec ? std::string() : RealPath(path);
  // Inside the source, and not into the destination folder within it.
  if (!Inside(real, m_realSource) || (!m_realDestination.empty() && Inside(real, WithDelimiter(m_realDestination)))) {
    m_form.LogSkipped(text + msg::kLogLinkOutside);
    return;
  }
  // Where the link stands and where it leads, relative to the source.
  const fs::path at = fs::path(RealPath(ExtractFileDir(path))).lexically_relative(m_realSource);
  const fs::path to = fs::path(real).lexically_relative(m_realSource);
  std::string linkText = said.string();
  // A relative link that stays inside says the same below the destination;
  // any other is written relative to where it stands.
  const fs::path lexical = (at / said).lexically_normal();
  if (said.is_absolute() || lexical.empty() || *lexical.begin() == ".." || lexical != to.lexically_normal())
    linkText = to.lexically_relative(at).string();
  m_entries.push_back(
      {TOtherEntry::Kind::Link, text, DestinationCopy(m_folders.source, m_folders.destination, text), linkText});
}

std::optional<TRefusal> TOtherFiles::FirstRefusal(TWriteGate& gate) const {
  for (const TOtherEntry& entry : m_entries)
    if (auto refusal = gate.Decide(TWriteAim::CopyOf(entry.source))) return refusal;
  return std::nullopt;
}

bool TOtherFiles::Copy(TWriteGate& gate) {
  m_form.copiedOthers.clear();
  const auto fail = [this](const TOtherEntry& entry, const TIoError& error) {
    const UString line = FormatMessage(msg::kCopyFailed, {entry.source});
    m_form.Log(line);
    m_form.host.ShowMessage(line + u"\n" + PathToText(error.Text()));
    return false;
  };
  const auto count = [this](const UString& source) {
    const std::size_t slash = source.rfind(u'/');
    const UString folder = slash == UString::npos ? UString() : source.substr(0, slash);
    auto& folders = m_form.copiedOthers;
    auto it = std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.folder == folder; });
    if (it == folders.end()) it = folders.insert(folders.end(), {folder, 0});
    ++it->files;
    m_form.Log(FormatMessage(msg::kCopied, {source}));
  };
  for (const TOtherEntry& entry : m_entries) {
    m_form.host.ProcessMessages();
    if (m_form.abortFlag != 0) return false;
    TIoError error;
    struct stat st {};
    const std::string source = TextToPath(entry.source);
    switch (entry.kind) {
      case TOtherEntry::Kind::Folder:
        if (!gate.MakeCopyFolder(entry.source, &error)) return fail(entry, error);
        break;
      case TOtherEntry::Kind::File: {
        std::string bytes;
        // A fifo or device put there since the walk would block or never end.
        if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            !ReadFileBytes(source, bytes, static_cast<std::size_t>(-1) / 2))
          return fail(entry, {source, errno != 0 ? errno : EINVAL, {}});
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (!gate.WriteCopy(
                entry.source, [all = std::string_view(bytes)](const TByteSink& sink) { return sink(all); },
                static_cast<unsigned>(st.st_mode & 0777), &error, times))
          return fail(entry, error);
        count(entry.source);
        break;
      }
      case TOtherEntry::Kind::Link: {
        const bool known = ::lstat(source.c_str(), &st) == 0;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (!gate.MakeCopyLink(entry.source, entry.linkText, known ? times : nullptr, &error))
          return fail(entry, error);
        count(entry.source);
        break;
      }
    }
  }
  // Last, deepest first: writing into a folder changes its time, and a
  // folder without write permission takes no files.
  for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
    struct stat st {};
    if (it->kind != TOtherEntry::Kind::Folder || ::stat(TextToPath(it->source).c_str(), &st) != 0) continue;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    TIoError error;
    if (!gate.SetCopyFolderModeAndTimes(it->source, st.st_mode & 07777, times, &error)) return fail(*it, error);
  }
  return true;
}

}  // namespace larkspire
