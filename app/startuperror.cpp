/*
 * Turns an exception into the text of an error box and shows it. The text joins a class name, the
 * raise site as module and offset, and the exception's message. Exceptions derived from Exception
 * supply their own class name and raise address; others get the C++ type name and a zero offset.
 */
#include "startuperror.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "dialogs.h"
#include "errors.h"

namespace {

QString ClassName(const std::exception& failure) {
  if (auto* own = dynamic_cast<const Exception*>(&failure)) return QString::fromLatin1(own->ClassName());
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(typeid(failure).name(), nullptr, nullptr, &status), std::free);
  return QString::fromLatin1(status == 0 && name ? name.get() : typeid(failure).name());
}

// The module that holds the raise site, and the site's distance from the module's start.
void RaiseSite(const std::exception& failure, QString& module, std::uintptr_t& offset) {
  // These defaults, the program's own file name and offset 0, stand when no raise address is known
  // or dladdr finds no module for it.
  module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  offset = 0;
  auto* own = dynamic_cast<const Exception*>(&failure);
  if (!own || !own->RaiseAddress()) return;
  Dl_info info{};
  if (dladdr(own->RaiseAddress(), &info) == 0) return;
  if (info.dli_fname && *info.dli_fname)
    module = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
  // Subtracting the load base keeps the offset the same wherever the module is loaded.
  offset = reinterpret_cast<std::uintptr_t>(own->RaiseAddress()) -
           reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}

}  // namespace

QString StartupErrorText(const std::exception& failure) {
  QString module;
  std::uintptr_t offset = 0;
  RaiseSite(failure, module, offset);
  const QString message = QString::fromUtf8(failure.what());
  // Keeps the low 32 bits as eight digits: 0x1a2b gives 00001A2B.
  const QString address = QStringLiteral("%1").arg(static_cast<qulonglong>(offset & 0xFFFFFFFFu), 8,
                                                   16, QLatin1Char('0')).toUpper();
  // One arg call fills all places in a single pass, so a "%1" inside the message stays as it is.
  return QStringLiteral("Exceção %1 no modulo %2 not %3.\n%4%5")
      .arg(ClassName(failure), module, address, message,
           !message.isEmpty() && !message.endsWith(QLatin1Char('.')) ? QStringLiteral(".")
                                                                     : QString());
}

int ReportStartupError(const std::exception& failure) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Erro do aplicativo"),
                  StartupErrorText(failure), QMessageBox::Ok);
  SetSingleOk(box);
  box.setWindowModality(Qt::ApplicationModal);
  ExecModal(box, TWhileEnding::Waits);
  return 1;
}
