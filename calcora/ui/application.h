// TApplication: the application object. No exception ever crosses Qt's event loop:
// an error that leaves an event handler is shown in a message box with its message,
// and the program goes on. It also gives the evaluator its message-loop turn and
// loads the regional settings from the system locale.
#pragma once

#include <QApplication>
#include <chrono>
#include <exception>
#include <functional>
#include <string>

#include "calcora/ui/export.h"

class QLocale;

namespace calcora {

class CALCORA_UI_EXPORT TApplication : public QApplication {
  Q_OBJECT

 public:
  // Sets the message-loop hook and loads the regional settings from the system locale.
  TApplication(int& argc, char** argv);
  ~TApplication() override;  // takes its message-loop hook out again, unless replaced

  static TApplication* Instance();  // nullptr when the QApplication is not ours

  // The message-loop turn that the evaluator asks for dispatches pending events when at
  // least this long has passed since the last turn that did.
  static constexpr std::chrono::microseconds MessageLoopTurnInterval{1000};

  // How a caught error is shown. Default: a critical message box with the message
  // (title: the application name). Tests replace it to observe the message.
  std::function<void(const std::string& message)> ShowException;

  // Shows `e` through ShowException; what notify() does with an escaped error.
  void HandleException(const std::exception& e);

  // Fills the program-wide regional settings (calcora::Settings()) from `locale`;
  // the C/POSIX locale gives the defaults.
  static void LoadRegionalSettings(const QLocale& locale);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace calcora
