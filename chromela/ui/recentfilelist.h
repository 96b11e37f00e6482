#pragma once
// The recent-file list of the profile: at most a fixed number of paths,
// newest first, kept under "Recent File List" as File1, File2, ...

#include <QStringList>

class QSettings;

class CRecentFileList {
 public:
  explicit CRecentFileList(int size) : m_nSize(size) {}

  void ReadList(QSettings& settings);
  void WriteList(QSettings& settings) const;
  // Moves the path to the front; the oldest falls off the end.
  void Add(const QString& path);

  const QStringList& Files() const { return m_files; }
  int GetSize() const { return m_nSize; }

 private:
  int m_nSize;
  QStringList m_files;
};
