/*
 * Builds the bytes of a converted file and passes them, or the unchanged source, to a TWriteGate
 * that puts them at the destination copy. TakeDestination locks the destination and clears
 * leftovers through the same gate. Building can be stopped between lines by the caller's callback.
 * Failures come back as a TIoError, which only the saving of converted files also shows to the
 * user.
 */
#include "convert/writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "analysis/destination.h"
#include "convert/write_gate.h"
#include "forms/messages.h"
#include "text/encodings.h"
#include "text/jis_source.h"
#include "platform/files.h"

namespace larkspire {

std::string_view LineSeparatorFor(UStringView lineBreakName) {
  if (lineBreakName == u"CR") return "\r";
  if (lineBreakName == u"LF") return "\n";
  return "\r\n";
}

std::string_view FinalTerminatorFor(UStringView eofName) {
  if (eofName == u"CRLF") return "\r\n";
  if (eofName == u"LF") return "\n";
  if (eofName == u"CR") return "\r";
  return {};
}

std::optional<std::string> BuildConvertedBytes(std::span<const UStringView> lines, UStringView encodingName,
                                               UStringView lineBreakName, UStringView eofName, bool joinLines,
                                               const std::function<bool()>& keepGoing, const TSourceText& source) {
  // Joining drops the separators but keeps the terminator: "a" and "b" with LF for both give
  // "a\nb\n", or "ab\n" when joined.
  const std::string_view separator = joinLines ? std::string_view() : LineSeparatorFor(lineBreakName);
  const std::string_view terminator = FinalTerminatorFor(eofName);
  const TEncodingInfo& encoding = FindEncoding(encodingName);
  std::size_t units = 0;
  // Two is the length of the longest separator, CR LF.
  for (const auto& line : lines) units += line.size() + 2;
  if (encoding.shiftState) {
    std::string bytes;
    bytes.reserve(encoding.preamble.size() + units + units / 2);
    bytes = encoding.preamble;
    // Declared before the writer, which gets a pointer to it, so that it outlives the writer. One
    // writer serves the whole file because the shift state carries over from line to line.
    std::optional<TJisSource> jisSource;
    if (!source.text.empty()) jisSource.emplace(source.bytes, source.text);
    TJisLineWriter jisWriter(jisSource ? &*jisSource : nullptr);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (keepGoing && !keepGoing()) return std::nullopt;
      jisWriter.Append(bytes, lines[i]);
      bytes += i + 1 < lines.size() ? separator : terminator;
    }
    return bytes;
  }
  // Written in place into room made once, grown only for lines that are
  // not ASCII (every other encoding keeps ASCII as it is; most lines are).
  std::string bytes(encoding.preamble.size() + units + units / 2, '\0');
  std::size_t used = 0;
  const auto put = [&](std::string_view piece) {
    // An absent terminator is a view with a null pointer, which memcpy must not be given even for
    // zero bytes.
    if (piece.empty()) return;
    if (used + piece.size() > bytes.size()) bytes.resize(std::max(bytes.size() * 2, used + piece.size()));
    std::memcpy(bytes.data() + used, piece.data(), piece.size());
    used += piece.size();
  };
  put(encoding.preamble);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (keepGoing && !keepGoing()) return std::nullopt;
    const UStringView line = lines[i];
    // NarrowAsciiRun writes straight into the buffer, so the room has to be there before the call.
    if (used + line.size() > bytes.size()) bytes.resize(std::max(bytes.size() * 2, used + line.size()));
    // When the run stops early, `used` has not moved, so the encoded line overwrites the part
    // already narrowed.
    if (NarrowAsciiRun(bytes.data() + used, line.data(), line.size()) == line.size()) used += line.size();
    else put(encoding.encodeLine(line));
    put(i + 1 < lines.size() ? separator : terminator);
  }
  // Cuts off the zero bytes of the room that was not needed.
  bytes.resize(used);
  return bytes;
}

std::shared_ptr<TFolderLock> TakeDestination(TForm1Controls& form, TWriteGate& gate, const std::string& destination,
                                             bool report) {
  bool fresh = false;
  std::shared_ptr<TFolderLock> lock = TFolderLock::Take(destination, fresh);
  if (!lock && !report) return nullptr;
  if (!lock) {
    const UString text = FormatMessage(messages::kDestinationBusy, {PathToText(destination)}) + messages::kAbortedSuffix;
    form.Log(text);
    form.host.MessageBox(text, kApplicationTitle, TMsgButtons::OK, TMsgIcon::Warning);
    return nullptr;
  }
  // Leftovers are removed only under a freshly taken lock; with one that is not fresh, the folder
  // is left as it is.
  if (!fresh) return lock;
  // Said once, in a box as well: it happens only after a run was killed.
  UString said;
  for (const std::string& left : gate.RemoveLeftovers(destination)) {
    const UString line = FormatMessage(messages::kLeftoverRemoved, {PathToText(left)});
    form.Log(line);
    said += (said.empty() ? u"" : u"\n") + line;
  }
  if (!said.empty()) form.host.MessageBox(said, kApplicationTitle, TMsgButtons::OK, TMsgIcon::Information);
  return lock;
}

// The failure is collected locally, so the message has its reason even when the caller passes no
// `error`. Only the `bytes` branch sets permissions here; a staged file is just moved.
bool SaveConvertedFile(TForm1Controls& form, TWriteGate& gate, UStringView sourcePath,
                       const std::optional<std::string>& bytes, const std::string& staged, TIoError* error) {
  TIoError failure;
  const bool saved =
      bytes ? gate.WriteCopy(
                  sourcePath, [all = std::string_view(*bytes)](const TByteSink& sink) { return sink(all); },
                  FilePermissions(TextToPath(sourcePath)), &failure)
            : gate.MoveToCopy(sourcePath, staged, &failure);
  if (saved) return true;
  form.host.ShowMessage(UString(messages::kCannotSave) + u"\n" + PathToText(failure.Text()));
  if (error) *error = failure;
  return false;
}

bool CopyUnchangedFile(TWriteGate& gate, UStringView sourcePath, TIoError* error) {
  if (gate.Layout().inPlace) return true;
  const std::string source = TextToPath(sourcePath);
  struct stat st {};
  std::string bytes;
  // errno is saved at once, before another call can change it. The checks below run only while
  // `failure` is 0, so the first reason is the one reported.
  int failure = ::stat(source.c_str(), &st) != 0 ? errno : 0;
  // A fifo or device would block or never end.
  if (failure == 0 && !S_ISREG(st.st_mode)) failure = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  // The limit is half the range of size_t, in effect none. EIO stands in when the read fails
  // without setting errno, since 0 would pass for success.
  if (failure == 0 && !ReadFileBytes(source, bytes, static_cast<std::size_t>(-1) / 2)) failure = errno != 0 ? errno : EIO;
  if (failure != 0) {
    if (error) *error = {source, failure, {}};
    return false;
  }
  // The mask keeps the nine permission bits and drops the file type, setuid, setgid and sticky
  // bits: mode 0100644 becomes 0644.
  return gate.WriteCopy(
      sourcePath, [all = std::string_view(bytes)](const TByteSink& sink) { return sink(all); },
      static_cast<unsigned>(st.st_mode & 0777), error);
}

}  // namespace larkspire
