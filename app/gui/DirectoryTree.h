// The directory tree and the drive selector of the main window. The tree shows
// the directories of one volume and the files in them that are tiles on
// their own (rasters, SRTM files); its selected entry is its current
// directory. The selector lists the machine's mounted volumes.
#pragma once

#include <QComboBox>
#include <QTreeView>

class QFileSystemModel;

namespace orolith {

class DirectoryTree : public QTreeView {
  Q_OBJECT
 public:
  explicit DirectoryTree(QWidget* parent = nullptr);

  // The full path of the current (selected) directory, or tile file.
  QString Directory() const { return directory_; }
  // Makes path the current directory, expanding the tree down to it.
  void SetDirectory(const QString& path);
  // Shows the volume whose root is root; the root becomes the current directory.
  void SetDrive(const QString& root);
  QString Drive() const { return drive_; }
  // Scrolls the current directory into view (hint as for scrollTo) with the
  // start of its name showing: sideways only as far as a deep directory
  // needs, never to the middle of the widest name in the tree.
  void RevealCurrent(ScrollHint hint = EnsureVisible);
  // The name at pos (in the viewport) when the tree cuts it: a tool tip
  // shows it whole. Empty when it shows whole already, or nothing is there.
  QString CutNameAt(const QPoint& pos) const;

 signals:
  void DoubleClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  // Opens the tree down to the current directory, selects and shows it.
  void ShowDirectory();

  QFileSystemModel* model_;
  QString drive_;
  QString directory_;
};

class DriveSelector : public QComboBox {
  Q_OBJECT
 public:
  explicit DriveSelector(QWidget* parent = nullptr);
  // Root path of the chosen volume.
  QString Drive() const { return currentData().toString(); }
  // Chooses the volume that holds path, without raising the change event.
  void ShowDriveOf(const QString& path);
  void Reload();
};

// Root path of the mounted volume that holds path.
QString VolumeRootOf(const QString& path);

}  // namespace orolith
