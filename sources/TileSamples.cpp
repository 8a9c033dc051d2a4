/*
 * Loads a tile's sample file whole into private anonymous memory and reads big-endian samples from
 * it. OpenTileSamples opens the file through OpenAndLock, then allocates and fills the buffer in
 * one read. Any failure after opening goes through CloseTileSamples, so the store returns to its
 * closed state. ReleaseData hands the buffer out before closing.
 */
#include "sources/TileSamples.h"

#include <fcntl.h>
#include <sys/mman.h>

#include "platform/ByteOrder.h"
#include "platform/Checked.h"
#include "platform/Errors.h"
#include "platform/SystemCalls.h"
#include "sources/SampleFile.h"

namespace orolith {

TileSampleStore::~TileSampleStore() { CloseTileSamples(); }

void TileSampleStore::Unmap::operator()(std::uint8_t* p) const { ::munmap(p, length); }

bool TileSampleStore::OpenAndLock(const std::string& path) {
  OpenedSampleFile opened = OpenSampleFile(path);
  if (!opened.Ok()) return false;
  // The size is held as int32, so larger files are refused before anything is stored in the
  // object.
  if (opened.Size > INT32_MAX) throw RangeCheckError();
  (void)sys::Advise(opened.File.Descriptor(), POSIX_FADV_SEQUENTIAL);  // only a hint
  file_ = std::move(opened.File);
  size_ = static_cast<std::int32_t>(opened.Size);
  path_ = path;
  return true;
}

bool TileSampleStore::AllocateData() {
  const std::size_t want = static_cast<std::size_t>(size_);
  void* memory = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  (void)::madvise(memory, want, MADV_HUGEPAGE);  // only a hint
  data_ = Memory(static_cast<std::uint8_t*>(memory), Unmap{want});
  return true;
}

bool TileSampleStore::OpenTileSamples(const std::string& path) {
  if (!OpenAndLock(path)) return false;
  const std::size_t want = static_cast<std::size_t>(size_);
  // A read error, or a file that shrank under us, loads nothing.
  if (!AllocateData() || sys::Read(file_.Descriptor(), data_.get(), want).value != want) {
    CloseTileSamples();
    return false;
  }
  return true;
}

std::int16_t TileSampleStore::TileSample(std::int32_t NumCol, std::int32_t r, std::int32_t k) const {
  using namespace checked;
  // Row 2, column 1 of a 1201-column tile gives index 1201 and byte offset 2402; each step raises
  // on int32 overflow.
  const std::int32_t index = Add(Mul(NumCol, Sub(r, 1)), Sub(k, 1));
  const std::int32_t offset = Mul(2, index);
  // Requiring offset <= size_ - 2 keeps both bytes of the sample inside the loaded data.
  if (offset < 0 || offset > size_ - 2) throw RangeCheckError();
  return LoadBigEndian<std::int16_t>(data_.get() + offset);
}

std::vector<std::string> TileSampleStore::CloseTileSamples() {
  std::vector<std::string> failures;
  data_.reset();
  size_ = 0;
  path_.clear();
  // The lock goes with the descriptor.
  if (!file_.Close().Ok()) failures.push_back("No Closing");
  return failures;
}

TileSampleStore::Memory TileSampleStore::ReleaseData(std::vector<std::string>& failures) {
  Memory data = std::move(data_);
  // A null pointer with zero length means the reset in CloseTileSamples unmaps nothing, so the
  // handed-over bytes survive.
  data_ = Memory(nullptr, Unmap{0});
  for (std::string& failure : CloseTileSamples()) failures.push_back(std::move(failure));
  return data;
}

void RequireWholeTile(const TileSampleStore& samples, std::int32_t numRow, std::int32_t numCol) {
  if (!samples.Data()) throw Error("The tile's samples are not loaded");
  RequireSampleBytes(samples.Path(), samples.Size(), numRow, numCol);
}

}  // namespace orolith
