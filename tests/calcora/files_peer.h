// LibreOffice headless as the peer of the file tests: converts a file as its user
// would, each run with a profile of its own that recalculates every formula on load
// (so that what it shows is its own computation, not the values cached in the file).
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace calcora::testing {

inline QString Soffice() { return QStandardPaths::findExecutable("soffice"); }

// Skips the test, saying why, when LibreOffice is not installed.
#define CALCORA_NEED_SOFFICE()                                                           \
  do {                                                                                   \
    if (::calcora::testing::Soffice().isEmpty())                                         \
      GTEST_SKIP() << "soffice (LibreOffice) is not installed: the peer check is skipped"; \
  } while (0)

// Converts `file` to `filter` (e.g. "xlsx", "ods", or a csv filter with options) into
// `outDir`; returns the converted file's path, or an empty text (with a failure added).
inline QString Convert(const QString& file, const QString& filter, const QString& extension,
                       const QString& outDir) {
  QTemporaryDir profile;
  QDir(profile.path()).mkpath("user");
  QFile settings(profile.filePath("user/registrymodifications.xcu"));
  if (settings.open(QIODevice::WriteOnly)) {
    settings.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" "
        "oor:op=\"fuse\"><value>0</value></prop></item>\n"
        "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"ODFRecalcMode\" "
        "oor:op=\"fuse\"><value>0</value></prop></item>\n"
        "</oor:items>\n");
    settings.close();
  }
  QProcess soffice;
  soffice.start(Soffice(), {"-env:UserInstallation=file://" + profile.path(), "--headless", "--norestore",
                            "--convert-to", filter, "--outdir", outDir, file});
  if (!soffice.waitForFinished(120000) || soffice.exitCode() != 0) {
    ADD_FAILURE() << "soffice failed: " << soffice.readAllStandardError().toStdString();
    return {};
  }
  const QString out = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + "." + extension);
  if (!QFileInfo::exists(out)) {
    ADD_FAILURE() << "soffice wrote no " << out.toStdString() << ": "
                  << soffice.readAllStandardOutput().toStdString();
    return {};
  }
  return out;
}

// The CSV filter: comma-separated, quoted with ", UTF-8, texts as shown.
inline const QString CsvFilter = QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76");

}  // namespace calcora::testing
