#include "app/gui/DirectoryTree.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QMouseEvent>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>

#include "platform/Errors.h"
#include "sources/RasterTiles.h"

namespace orolith {

DirectoryTree::DirectoryTree(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
  // Directories, and the files that are tiles on their own: rasters and
  // SRTM files.
  model_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Drives);
  QStringList tiles;
  std::vector<std::string> extensions = RasterTileExtensions();
  extensions.push_back(".hgt");
  for (const std::string& ext : extensions)
    tiles << "*" + QString::fromStdString(ext) << "*" + QString::fromStdString(ext).toUpper();
  model_->setNameFilters(tiles);
  model_->setNameFilterDisables(false);
  model_->setReadOnly(true);
  setModel(model_);
  for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
  header()->hide();
  // Deep paths get a horizontal scroll bar rather than clipped names.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setExpandsOnDoubleClick(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformRowHeights(true);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
    if (index.isValid()) directory_ = model_->filePath(index);
  });
  // The model reads directories in the background: once a directory on the
  // way to the current one has been read, open the path further down.
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
    if (directory_ == loaded || directory_.startsWith(loaded == "/" ? loaded : loaded + "/")) ShowDirectory();
  });
}

void DirectoryTree::ShowDirectory() {
  const QModelIndex index = model_->index(directory_);
  if (!index.isValid()) return;
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) expand(up);
  expand(index);
  QSignalBlocker block(selectionModel());
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  // The rows just expanded are laid out and sized later; scroll after that.
  QTimer::singleShot(100, this, [this] { RevealCurrent(PositionAtCenter); });
}

void DirectoryTree::RevealCurrent(ScrollHint hint) {
  const QModelIndex current = model_->index(directory_);
  if (!current.isValid()) return;
  // The tree's one column is as wide as its widest name; scrollTo would
  // centre that column sideways and so push a deep name out of view.
  QScrollBar* bar = horizontalScrollBar();
  const int sideways = bar->value();
  scrollTo(current, hint);
  bar->setValue(sideways);
  const int width = viewport()->width();
  const int start = visualRect(current).left() + sideways;  // from the tree's left end
  // As much of the name as the tree can show: all of it, or all but what
  // its tool tip then shows, one indentation in so its parent's branch is
  // still in sight.
  const int wanted = std::min(sizeHintForIndex(current).width(), width - indentation());
  if (start >= sideways && start + wanted <= sideways + width) return;
  bar->setValue(start + wanted <= width ? 0 : start - indentation());
}

QString DirectoryTree::CutNameAt(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) return {};
  const QRect shown = visualRect(index);
  const int needed = sizeHintForIndex(index).width();
  if (shown.left() >= 0 && shown.left() + needed <= viewport()->width()) return {};
  return model_->fileName(index);
}

bool DirectoryTree::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString name = CutNameAt(help->pos());
    if (name.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), name, viewport(), visualRect(indexAt(help->pos())));
    return true;
  }
  return QTreeView::viewportEvent(event);
}

void DirectoryTree::SetDrive(const QString& root) {
  const QDir dir(root);
  if (!dir.exists() || !dir.isReadable())
    throw Error("Cannot read drive " + root.toStdString());
  drive_ = root;
  model_->setRootPath(root);
  setRootIndex(model_->index(root).parent());
  SetDirectory(root);
}

void DirectoryTree::SetDirectory(const QString& path) {
  directory_ = QDir::cleanPath(QDir(path).absolutePath());
  ShowDirectory();
}

void DirectoryTree::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid()) directory_ = model_->filePath(index);
  emit DoubleClicked();
}

DriveSelector::DriveSelector(QWidget* parent) : QComboBox(parent) { Reload(); }

void DriveSelector::Reload() {
  QSignalBlocker block(this);
  clear();
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady()) continue;
    const QString root = volume.rootPath();
    if (findData(root) >= 0) continue;
    addItem(root == "/" ? QStringLiteral("/") : root, root);
  }
}

void DriveSelector::ShowDriveOf(const QString& path) {
  const QString root = VolumeRootOf(path);
  int at = findData(root);
  QSignalBlocker block(this);
  if (at < 0) {
    addItem(root, root);
    at = count() - 1;
  }
  setCurrentIndex(at);
}

QString VolumeRootOf(const QString& path) {
  const QStorageInfo volume(path);
  return volume.isValid() ? volume.rootPath() : QStringLiteral("/");
}

}  // namespace orolith
