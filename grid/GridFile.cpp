// Lifecycle of the grid file: open, close, test, header, creation, update.
#include "grid/GridFile.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "grid/GridFileWriter.h"
#include "platform/Checked.h"
#include "platform/Errors.h"
#include "platform/SystemCalls.h"

namespace orolith {

namespace cc = checked;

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
  sys::Result<sys::File> opened = sys::OpenFile(GridName, O_RDWR | O_CLOEXEC);
  if (!opened.Ok()) return false;
  const int fd = opened.value.Descriptor();
  const sys::Result<struct stat> st = sys::Fstat(fd);
  // An empty file cannot be mapped; 2 GiB or more does not fit FileSize.
  if (!st.Ok() || st.value.st_size <= 0 || st.value.st_size > std::numeric_limits<std::int32_t>::max())
    return false;
  const sys::Result<void*> view =
      sys::Map(fd, static_cast<std::size_t>(st.value.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, 0);
  if (!view.Ok()) return false;
  (void)sys::Advise(fd, POSIX_FADV_SEQUENTIAL);  // only a hint
  hMapping = std::move(opened.value);
  FileSize = static_cast<std::int32_t>(st.value.st_size);
  pMappedFile = static_cast<unsigned char*>(view.value);
  return true;
}

void GridFile::UnmapGridFile() {
  if (pMappedFile) {
    (void)sys::SyncMap(pMappedFile, static_cast<std::size_t>(FileSize), MS_SYNC);
    if (!sys::Unmap(pMappedFile, static_cast<std::size_t>(FileSize)).Ok())
      arCloseFailures.emplace_back("No Unmapping File");
    pMappedFile = nullptr;
  }
  if (!hMapping.Close().Ok()) arCloseFailures.emplace_back("No Closing");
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
  // Every write is in the file already: only the close itself can fail.
  std::unique_ptr<GridFileStream> stream = std::move(fsGSGrid);
  FOpened = false;
  if (stream && !stream->Close()) arCloseFailures.emplace_back("No Closing");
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
    const sys::Result<sys::File> opened = sys::OpenFile(GridName, O_RDONLY | O_CLOEXEC);
    if (!opened.Ok()) return false;
    got = sys::ReadAt(opened.value.Descriptor(), id, sizeof id, 0).value;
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
  rcGridCape written = Cape;
  written.MinZ = 0.0;  // the height range is set once the nodes are known
  written.MaxZ = 0.0;

  // Nodes go out in large blocks, the bar moving at most about a thousand
  // times and ending on the node count.
  constexpr std::int32_t maxChunk = 64 * 1024;
  const std::int32_t step = std::max<std::int32_t>(1, total / 1000 + (total % 1000 != 0));
  const std::vector<float> chunk(static_cast<std::size_t>(std::min(maxChunk, step)), nodeValue);
  const std::int32_t chunkNodes = static_cast<std::int32_t>(chunk.size());
  // A file that cannot be made, written or closed is a plain false: the
  // callers say so in their own words.
  try {
    GridFileWriter file(GridName, written);
    std::int32_t done = 0;
    std::int32_t nextMark = std::min(step, total);
    while (done < total) {
      std::int32_t n = std::min({chunkNodes, total - done, nextMark - done});
      file.WriteNodes(chunk.data(), static_cast<std::size_t>(n));
      done += n;
      if (done == nextMark) {
        if (bar) bar->SetPosition(done);
        nextMark = total - done > step ? done + step : total;
      }
    }
    file.Close(written.MinZ, written.MaxZ);
  } catch (const FileError&) {
    if (bar) bar->SetVisible(false);
    return false;
  }
  if (bar) bar->SetVisible(false);
  return true;
}

bool GridFile::UpDateGSGrid() {
  if (!FOpened) return true;
  // Stream mode has nothing to copy: every write went to the file.
  if (bMapped) std::memcpy(pMappedFile, pLoadFile.get(), static_cast<std::size_t>(FileSize));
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
