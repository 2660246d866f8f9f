// The demonstration program: the application object creates the main form from its
// stored description and runs the message loop until File > Exit.
//
// Usage: calcora_demo [--run STEPS | --showcase] [--screenshot FILE]
//   --run STEPS        once the form is on the screen, takes these steps on it as a
//                      user would (demo/form_steps.h lists them, e.g.
//                      "SetFormulas,cell=1:3,MakeButton"); the exit code is 2 when a
//                      step cannot be taken
//   --showcase         the steps behind the README's picture
//   --screenshot FILE  once the form is on the screen (and the steps have run), saves
//                      a picture of it to FILE (PNG, or another format Qt writes, by
//                      FILE's suffix) and ends; the exit code is 1 when the picture
//                      cannot be written.
#include <QCommandLineParser>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "demo/form_steps.h"
#include "demo/unit1.h"
#include "ui/application.h"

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
  return app.exec();
}
