// Lifecycle of the grid file: open, close, test, header, creation, update.
#include "GridFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "platform/Checked.h"

namespace orolith {

namespace cc = checked;

namespace {

// Writes all bytes or reports false (a short write is a failure).
bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads up to size bytes from the start of the file.
std::size_t ReadPrefix(int fd, unsigned char* data, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd, data + got, size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace

GridFile::GridFile() = default;

GridFile::~GridFile() {
  try {
    GridFile::CloseGSGrid();
  } catch (...) {
  }
}

void GridFile::SetMapped(bool mapped) {
  if (FOpened && mapped != bMapped)
    throw Error("Grid " + GridName + " is open: its access mode cannot change");
  bMapped = mapped;
}

bool GridFile::MapGridFile() {
  if (GridName.empty()) return false;
  // Never created here: a failed open must leave nothing behind.
  int fd = ::open(GridName.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // An empty file cannot be mapped; 2 GiB or more does not fit FileSize.
  if (::fstat(fd, &st) != 0 || st.st_size <= 0 ||
      st.st_size > std::numeric_limits<std::int32_t>::max()) {
    ::close(fd);
    return false;
  }
  void* view = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ | PROT_WRITE,
                      MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    ::close(fd);
    return false;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  hMapping = fd;
  FileSize = static_cast<std::int32_t>(st.st_size);
  pMappedFile = static_cast<unsigned char*>(view);
  return true;
}

void GridFile::UnmapGridFile() {
  if (pMappedFile) {
    ::msync(pMappedFile, static_cast<std::size_t>(FileSize), MS_SYNC);
    if (::munmap(pMappedFile, static_cast<std::size_t>(FileSize)) != 0)
      arCloseFailures.emplace_back("No Unmapping File");
    pMappedFile = nullptr;
  }
  if (hMapping >= 0) {
    if (::close(hMapping) != 0) arCloseFailures.emplace_back("No Closing");
    hMapping = -1;
  }
  FileSize = 0;
}

bool GridFile::OpenGSGrid() {
  if (FOpened) return true;
  if (bMapped) {
    if (!MapGridFile()) {
      FOpened = false;
      return false;
    }
    // Without a working copy nothing could be read: the open fails cleanly.
    pLoadFile.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(FileSize)]);
    if (!pLoadFile) {
      UnmapGridFile();
      FOpened = false;
      return false;
    }
    std::memcpy(pLoadFile.get(), pMappedFile, static_cast<std::size_t>(FileSize));
  } else {
    fsGSGrid = std::make_unique<GridFileStream>(GridName);
  }
  StartFilePosition = 0;
  StartCapePosition = StartFilePosition + gridfile::CapeOffset;
  StartGridPosition = StartFilePosition + gridfile::HeaderSize;
  FOpened = true;
  return true;
}

void GridFile::CloseGSGrid() {
  if (!FOpened) return;
  if (bMapped) {
    pLoadFile.reset();
    UnmapGridFile();
    FOpened = false;
    return;
  }
  // The stream is gone and the grid closed whatever its last write-out
  // says; a failed write-out is then raised, since nodes were lost.
  std::unique_ptr<GridFileStream> stream = std::move(fsGSGrid);
  FOpened = false;
  if (stream) stream->Close();
}

std::vector<std::string> GridFile::TakeCloseFailures() { return std::exchange(arCloseFailures, {}); }

std::string GridFile::ErrorMessageText(int ID) const {
  switch (ID) {
    case 1:
      return "Grid " + GridName + " can not be opened.";
    case 2:
      return "Grid " + GridName + " is not GS Surfer 6 binar";
    default:
      return {};
  }
}

bool GridFile::TestGrid() {
  unsigned char id[gridfile::IdSize] = {};
  std::size_t got = 0;
  if (bMapped) {
    int fd = ::open(GridName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    got = ReadPrefix(fd, id, sizeof id);
    ::close(fd);
  } else {
    if (!FOpened) return false;
    got = ReadBytes(StartFilePosition, id, sizeof id);
  }
  return got == sizeof id && std::memcmp(id, gridfile::Id, sizeof id) == 0;
}

bool GridFile::GetGridCape() {
  // A short header leaves the fields it does not reach as they were.
  unsigned char block[gridfile::CapeBlockSize];
  gridfile::EncodeCapeBlock(Cape, block);
  ReadBytes(StartCapePosition, block, sizeof block);
  gridfile::DecodeCapeBlock(block, Cape);
  const std::int32_t colSpans = std::int32_t{Cape.NumCol} - 1;
  const std::int32_t rowSpans = std::int32_t{Cape.NumRow} - 1;
  Cape.StepX = cc::ToDouble(cc::FDiv(cc::FSub(Cape.MaxX, Cape.MinX), colSpans));
  Cape.StepY = cc::ToDouble(cc::FDiv(cc::FSub(Cape.MaxY, Cape.MinY), rowSpans));
  return true;
}

bool GridFile::GSGridInit() { return InitFile(GridBlankStored); }

bool GridFile::GSGridInitZero() { return InitFile(0.0f); }

bool GridFile::InitFile(float nodeValue) {
  const std::int32_t total = cc::Mul<std::int32_t>(Cape.NumCol, Cape.NumRow);
  orolith::ProgressBar* bar = FProgressBar;
  if (bar) {
    bar->SetMax(total);
    bar->SetMin(0);
    bar->SetVisible(true);
  }
  auto fail = [bar](int fd) {
    if (fd >= 0) ::close(fd);
    if (bar) bar->SetVisible(false);
    return false;
  };
  int fd = ::open(GridName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(fd);

  unsigned char header[gridfile::HeaderSize] = {};
  std::memcpy(header, gridfile::Id, gridfile::IdSize);
  rcGridCape written = Cape;
  written.MinZ = 0.0;  // the height range is set once the nodes are known
  written.MaxZ = 0.0;
  gridfile::EncodeCapeBlock(written, header + gridfile::CapeOffset);
  if (!WriteAll(fd, header, sizeof header)) return fail(fd);

  // Nodes go out in large blocks, the bar moving at most about a thousand
  // times and ending on the node count.
  constexpr std::int32_t maxChunk = 64 * 1024;
  const std::int32_t step = std::max<std::int32_t>(1, total / 1000 + (total % 1000 != 0));
  std::vector<unsigned char> chunk(
      static_cast<std::size_t>(std::min(maxChunk, std::max(step, 1))) * gridfile::NodeSize);
  for (std::size_t i = 0; i < chunk.size(); i += gridfile::NodeSize)
    gridfile::PutF32(chunk.data() + i, nodeValue);
  const std::int32_t chunkNodes = static_cast<std::int32_t>(chunk.size() / gridfile::NodeSize);
  std::int32_t done = 0;
  std::int32_t nextMark = std::min(step, total);
  while (done < total) {
    std::int32_t n = std::min({chunkNodes, total - done, nextMark - done});
    if (!WriteAll(fd, chunk.data(), static_cast<std::size_t>(n) * gridfile::NodeSize))
      return fail(fd);
    done += n;
    if (done == nextMark) {
      if (bar) bar->SetPosition(done);
      nextMark = total - done > step ? done + step : total;
    }
  }
  if (::close(fd) != 0) return fail(-1);
  if (bar) bar->SetVisible(false);
  return true;
}

bool GridFile::UpDateGSGrid() {
  if (!FOpened) return true;
  if (bMapped) {
    std::memcpy(pMappedFile, pLoadFile.get(), static_cast<std::size_t>(FileSize));
  } else if (fsGSGrid) {
    fsGSGrid->Flush();
  }
  return true;
}

std::size_t GridFile::ReadBytes(std::int32_t position, void* data, std::size_t size) {
  if (!FOpened) throw Error("Grid " + GridName + " is not open");
  if (bMapped) {
    if (position < 0 || position >= FileSize) return 0;
    std::size_t n = std::min(size, static_cast<std::size_t>(FileSize - position));
    std::memcpy(data, pLoadFile.get() + position, n);
    return n;
  }
  return fsGSGrid->ReadAt(position, data, size);
}

void GridFile::WriteBytes(std::int32_t position, const void* data, std::size_t size) {
  if (!FOpened) throw Error("Grid " + GridName + " is not open");
  if (bMapped) {
    // The working copy is the file's size: what lies beyond is not written.
    if (position < 0 || static_cast<std::int64_t>(position) + static_cast<std::int64_t>(size) > FileSize)
      return;
    std::memcpy(pLoadFile.get() + position, data, size);
    return;
  }
  fsGSGrid->WriteAt(position, data, size);
}

}  // namespace orolith
