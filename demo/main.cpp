// The demonstration program: the application object creates the main form from its
// stored description and runs the message loop until File > Exit.
//
// Usage: calcora_demo [--run STEPS | --showcase] [--screenshot FILE] [--dump-cells FILE]
//   --run STEPS        once the form is on the screen, takes these steps on it as a
//                      user would (demo/form_steps.h lists them, e.g.
//                      "SetFormulas,cell=1:3,MakeButton"); the exit code is 2 when a
//                      step cannot be taken
//   --showcase         the steps behind the README's picture
//   --screenshot FILE  once the form is on the screen (and the steps have run), saves
//                      a picture of it to FILE (PNG, or another format Qt writes, by
//                      FILE's suffix) and ends; the exit code is 1 when the picture
//                      cannot be written.
//   --dump-cells FILE  when the program ends, writes the texts the grid shows to FILE
//                      as UTF-8, one non-empty cell a line: column, row and text
//                      separated by tabs, with backslash, tab and line breaks in the
//                      text written as \\, \t, \n and \r; the exit code is 1 when the
//                      file cannot be written.
#include <QCommandLineParser>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <string>

#include "demo/form_steps.h"
#include "demo/unit1.h"
#include "calcora/ui/application.h"

namespace {

// The picture comes from the screen, so that it shows what a user sees (the window
// frame too, under a window manager); where the platform has no screen to read,
// from the form's own painting.
QPixmap GrabForm(QWidget& form) {
  const QRect frame = form.frameGeometry();
  QPixmap shot;
  if (QScreen* screen = form.screen())
    shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  if (shot.isNull()) shot = form.grab();
  return shot;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    switch (ch) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += ch;
    }
  }
  return out;
}

bool DumpCells(const calcora::TStringGrid& grid, const QString& file) {
  std::string lines;
  for (calcora::Longint r = 0; r < grid.RowCount(); ++r)
    for (calcora::Longint c = 0; c < grid.ColCount(); ++c)
      if (const std::string& text = grid.Cells(c, r); !text.empty())
        lines += std::to_string(c) + '\t' + std::to_string(r) + '\t' + Escaped(text) + '\n';
  QFile out(file);
  const bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       out.write(lines.data(), static_cast<qint64>(lines.size())) ==
                           static_cast<qint64>(lines.size()) &&
                       out.flush();
  if (!written) std::fprintf(stderr, "calcora_demo: cannot write %s\n", qPrintable(file));
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  calcora::TApplication app(argc, argv);

  QCommandLineParser parser;
  parser.setApplicationDescription("The worksheet grid in a demonstration form.");
  parser.addHelpOption();
  const QCommandLineOption screenshot(
      "screenshot", "Save a picture of the form to <file> once it is shown, then end.", "file");
  parser.addOption(screenshot);
  const QCommandLineOption run(
      "run", "Take <steps> on the form once it is shown, as a user would.", "steps");
  parser.addOption(run);
  const QCommandLineOption showcase("showcase", "Take the steps behind the README's picture.");
  parser.addOption(showcase);
  const QCommandLineOption dumpCells(
      "dump-cells", "When the program ends, write the texts the grid shows to <file>.", "file");
  parser.addOption(dumpCells);
  parser.process(app);

  calcora::TForm1 Form1;
  Form1.show();

  const std::string steps = parser.isSet(run)        ? parser.value(run).toStdString()
                            : parser.isSet(showcase) ? std::string(calcora::ShowcaseSteps)
                                                     : std::string();
  // The steps run from the message loop, once the form is on the screen; the picture
  // is taken after them.
  QTimer::singleShot(0, &Form1, [&] {
    const std::string failed = calcora::RunFormSteps(Form1, steps);
    if (!failed.empty()) {
      std::fprintf(stderr, "calcora_demo: %s\n", failed.c_str());
      QCoreApplication::exit(2);
      return;
    }
    if (!parser.isSet(screenshot)) return;
    const QString file = parser.value(screenshot);
    // Time for the first paints to reach the screen.
    QTimer::singleShot(750, &Form1, [&Form1, file] {
      const bool saved = GrabForm(Form1).save(file);
      if (!saved) std::fprintf(stderr, "calcora_demo: cannot write %s\n", qPrintable(file));
      QCoreApplication::exit(saved ? 0 : 1);
    });
  });
  const int code = app.exec();
  if (parser.isSet(dumpCells) && !DumpCells(*Form1.Calcora1, parser.value(dumpCells))) return 1;
  return code;
}
