// Text files of CR LF lines, read ahead through the file's buffer and written
// straight through. As with DOS text files, a Ctrl-Z (1Ah) ends the text, a
// lone CR or LF also ends a line, and a line is cut at 255 characters.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace {

constexpr size_t TextLineMax = 255;
constexpr size_t ReadAheadBytes = 16384;  // a message file of the host in one read
constexpr char TextEnd = 0x1A;        // Ctrl-Z
constexpr off_t AppendScanBytes = 128;  // where a Ctrl-Z before the end is looked for

}  // namespace

int DosFillReadAhead(DosFile& file) {
  if (file.ReadPos < file.ReadEnd || file.HostEnd) return DosOk;
  if (file.ReadBuffer.size() < ReadAheadBytes) file.ReadBuffer.resize(ReadAheadBytes);
  ssize_t got;
  do {
    got = read(file.Handle, file.ReadBuffer.data(), ReadAheadBytes);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return DosErrorFromErrno(errno, DosHostAction::Read);
  file.ReadPos = 0;
  file.ReadEnd = static_cast<size_t>(got);
  // Fewer bytes than asked for is the end of the file, as a DOS read has it:
  // no second read is spent to hear nothing.
  if (static_cast<size_t>(got) < ReadAheadBytes) file.HostEnd = true;
  return DosOk;
}

namespace {

// The next unread character without taking it; false at the end of the
// text (the end of the file or a Ctrl-Z).
bool PeekChar(DosFile& file, char& c, int& error) {
  error = DosFillReadAhead(file);
  if (error != DosOk || file.ReadPos >= file.ReadEnd) return false;
  c = file.ReadBuffer[file.ReadPos];
  if (c != TextEnd) return true;
  file.ReadPos = 0;
  file.ReadEnd = 0;
  file.HostEnd = true;
  return false;
}

// A byte of text is read ahead and waits, no Ctrl-Z: the cheap answer to
// most looks, before any read of the host file is thought of.
bool HasUnreadText(const DosFile& file) {
  return file.ReadPos < file.ReadEnd && file.ReadBuffer[file.ReadPos] != TextEnd;
}

bool IsReadable(const DosFile& file) { return DosIsOpen(file) && file.IsText && !file.Writable; }

int BeginTextWrite(DosFile& file) {
  if (int error = DosBeginWrite()) return error;
  if (!DosIsOpen(file)) return DosFileNotOpen;
  if (!file.Writable) return DosFileNotOpenForOutput;
  file.OpenedSize = -1;
  return DosOk;
}

// Appending starts at a Ctrl-Z near the end, so the old end mark is
// written over instead of hiding the new lines.
void DropEndMark(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_size == 0) return;
  off_t start = info.st_size > AppendScanBytes ? info.st_size - AppendScanBytes : 0;
  char tail[AppendScanBytes];
  ssize_t got = pread(fd, tail, static_cast<size_t>(info.st_size - start), start);
  for (ssize_t i = 0; i < got; ++i) {
    if (tail[i] != TextEnd) continue;
    if (ftruncate(fd, start + i) != 0) return;
    return;
  }
}

int OpenTextFile(DosFile& file, const std::string& path, DosAccess access, int hostFlags) {
  file.RecordSize = 1;
  file.IsText = true;
  return DosOpenHostFile(file, path, access, hostFlags);
}

}  // namespace

int DosOpenText(DosFile& file, const std::string& path) {
  return OpenTextFile(file, path, DosAccess::Read, 0);
}

int DosCreateText(DosFile& file, const std::string& path) {
  return OpenTextFile(file, path, DosAccess::Write, O_CREAT | O_TRUNC);
}

int DosAppendText(DosFile& file, const std::string& path) {
  if (int error = OpenTextFile(file, path, DosAccess::ReadWrite, O_APPEND)) return error;
  DropEndMark(file.Handle);
  return DosOk;
}

int DosRewindText(DosFile& file) {
  if (int error = DosBeginOperation()) return error;
  if (!DosIsOpen(file)) return DosFileNotOpen;
  if (lseek(file.Handle, 0, SEEK_SET) < 0) {
    return DosErrorFromErrno(errno, DosHostAction::Read);
  }
  file.ReadPos = 0;
  file.ReadEnd = 0;
  file.HostEnd = false;
  return DosOk;
}

namespace {

bool IsLineStop(char c) { return c == '\r' || c == '\n' || c == TextEnd; }

// The position of the first line end or Ctrl-Z at or after from, or ReadEnd
// when there is none: one pass, sixteen bytes at a time where the processor
// has SSE2. Every line stop is below 20h; a byte below 20h that is none (a
// tab, say) is looked at and passed.
size_t LineStop(const DosFile& file, size_t from) {
  const char* bytes = file.ReadBuffer.data();
  size_t at = from;
#ifdef __SSE2__
  const __m128i below20 = _mm_set1_epi8(0x1F);
  for (; file.ReadEnd - at >= 16; at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    auto marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(chunk, below20), chunk)));
    for (; marks != 0; marks &= marks - 1) {
      size_t marked = at + static_cast<size_t>(std::countr_zero(marks));
      if (IsLineStop(bytes[marked])) return marked;
    }
  }
#endif
  for (; at < file.ReadEnd; ++at) {
    if (IsLineStop(bytes[at])) return at;
  }
  return file.ReadEnd;
}

// The next line when it stands whole in the bytes read ahead, its end
// included (a CR last in them may be followed by an LF not yet read); taken
// as a view of them. False, with nothing taken, otherwise.
bool TakeBufferedLine(DosFile& file, std::string_view& line) {
  size_t stop = LineStop(file, file.ReadPos);
  if (stop == file.ReadEnd) return false;
  char end = file.ReadBuffer[stop];
  size_t next = stop;
  if (end != TextEnd) {
    next = stop + 1;
    if (end == '\r' && next == file.ReadEnd) return false;
    if (end == '\r' && file.ReadBuffer[next] == '\n') ++next;
  }
  line = std::string_view(file.ReadBuffer.data() + file.ReadPos, std::min(stop - file.ReadPos, TextLineMax));
  file.ReadPos = next;  // a Ctrl-Z stays: the next look ends the text there
  return true;
}

// The next line gathered across reads of the host file into line; the rest
// of an over-long line is read past, not kept.
int GatherLine(DosFile& file, std::string& line) {
  line.clear();
  char c;
  int error;
  while (PeekChar(file, c, error)) {
    size_t stop = LineStop(file, file.ReadPos);
    size_t room = TextLineMax - line.size();
    line.append(file.ReadBuffer, file.ReadPos, std::min(stop - file.ReadPos, room));
    file.ReadPos = stop;
    if (stop == file.ReadEnd) continue;
    char end = file.ReadBuffer[stop];
    if (end == TextEnd) continue;  // PeekChar ends the text there
    ++file.ReadPos;
    if (end == '\r' && PeekChar(file, c, error) && c == '\n') ++file.ReadPos;
    break;
  }
  return error;
}

int BeginTextRead(const DosFile& file) {
  if (int error = DosBeginOperation()) return error;
  if (!DosIsOpen(file)) return DosFileNotOpen;
  if (!IsReadable(file)) return DosFileNotOpenForInput;
  return DosOk;
}

// Makes text available to read: false at its end or on a failed host read.
bool TextWaits(DosFile& file, int& error) {
  char c;
  error = DosOk;
  return HasUnreadText(file) || PeekChar(file, c, error);
}

// The next line, taken from the bytes read ahead when it stands whole in
// them, else gathered across host reads into LineCarry.
int NextLine(DosFile& file, std::string_view& line) {
  if (TakeBufferedLine(file, line)) return DosOk;
  int error = GatherLine(file, file.LineCarry);
  line = file.LineCarry;
  return error;
}

}  // namespace

int DosReadLineViews(DosFile& file, std::string_view* lines, size_t room, size_t& count) {
  count = 0;
  if (int error = BeginTextRead(file)) return error;
  int error = DosOk;
  if (room == 0 || !TextWaits(file, error)) return error;
  // Only lines whole in the buffer go together: gathering one refills the
  // buffer under the views taken before it.
  while (count < room && HasUnreadText(file) && TakeBufferedLine(file, lines[count])) ++count;
  if (count > 0) return DosOk;
  error = GatherLine(file, file.LineCarry);  // the first line runs past the buffer
  lines[0] = file.LineCarry;
  count = 1;
  return error;
}

int DosReadLine(DosFile& file, std::string& line) {
  line.clear();
  if (int error = BeginTextRead(file)) return error;
  int error;
  if (!TextWaits(file, error)) return error != DosOk ? error : DosDiskReadError;
  std::string_view view;
  error = NextLine(file, view);
  line.assign(view);
  return error;
}

bool DosTextEof(DosFile& file) {
  if (!IsReadable(file)) return true;
  if (HasUnreadText(file)) return false;
  char c;
  int error;
  return !PeekChar(file, c, error);
}

int DosWriteText(DosFile& file, const std::string& text) {
  if (int error = BeginTextWrite(file)) return error;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  return DosWriteAll(file.Handle, bytes, text.size());
}

int DosWriteLine(DosFile& file, const std::string& text) {
  return DosWriteText(file, text + "\r\n");
}
