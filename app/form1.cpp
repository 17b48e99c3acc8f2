#include "form1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "application.h"
#include "dialogs.h"
#include "paintpacer.h"
#include "relations.h"
#include "scan.h"
#include "statuslabel.h"

namespace {
const QString kConectar = QStringLiteral("Conectar");
const QString kDesconectar = QStringLiteral("Desconectar");
const QString kProcurar = QStringLiteral("Procurar");
const QString kCancelar = QStringLiteral("Cancelar");

// A label sizes itself to its text. A fixed size also spares every later text change the
// layout request it would post to the window.
void SizeToText(QLabel* label) { label->setFixedSize(label->sizeHint()); }

}  // namespace

TForm1Controls::TForm1Controls(QWidget* parent) : QWidget(parent) { setupUi(this); }

void TForm1Controls::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (TApplication* app = TApplication::Instance()) app->Terminate();
}

TForm1::TForm1(QWidget* parent, const std::string& clientLibrary)
    : TForm1Controls(parent),
      DB(clientLibrary),
      QMAS("QMAS"),
      QDET("QDET"),
      cdsMAS("cdsMAS"),
      cdsDET("cdsDET"),
      dspMAS("dspMAS"),
      dspDET("dspDET"),
      pacer_(new TPaintPacer(this)) {
  pacer_->SetBeforePaint([this] { ShowHeldBack(); });
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  for (QLabel* label : std::initializer_list<QLabel*>{Label1, lbRelacao, lbStatus})
    SizeToText(label);

  // The data components' stored settings and bindings.
  BindDataComponents(DB, IBTransaction1, QMAS, QDET, cdsMAS, cdsDET, dspMAS, dspDET,
                     TConnectionSettings::FromEnvironment());

  connect(btnConectar, &QPushButton::clicked, this,
          [this] { TApplication::Dispatch([this] { btnConectarClick(btnConectar); }); });
  connect(btnProcurar, &QPushButton::clicked, this,
          [this] { TApplication::Dispatch([this] { btnProcurarClick(btnProcurar); }); });
}

TForm1::~TForm1() = default;

void TForm1::showEvent(QShowEvent* event) {
  if (!shown_) {
    shown_ = true;
    if (QScreen* s = screen()) move(s->geometry().center() - QPoint(width() / 2, height() / 2));
  }
  QWidget::showEvent(event);
}

void TForm1::btnConectarClick(QObject* /*Sender*/) {
  if (btnConectar->text() == kConectar) {
    DB.Close();
    DB.SetDatabaseName(fnDatabase->FileName().toStdString());
    DB.Open();
    btnConectar->setText(kDesconectar);
  } else if (btnConectar->text() == kDesconectar) {
    DB.Close();
    btnConectar->setText(kConectar);
  }
  lbRelacao->setEnabled(DB.Connected());
  cbRelacao->setEnabled(DB.Connected());
  btnProcurar->setEnabled(DB.Connected());
  lbStatus->setEnabled(DB.Connected());
  mResultado->setEnabled(DB.Connected());
}

void TForm1::btnProcurarClick(QObject* /*Sender*/) {
  const QString relation = cbRelacao->currentText();
  if (relation.isEmpty()) {
    ShowErrorDialog(QStringLiteral("É preciso informar a relação."));
    return;
  }
  if (btnProcurar->text() == kProcurar) {
    // A cancelled scan still finishing its row holds the key sets: start nothing inside it.
    if (cdsDET.Active() || cdsMAS.Active()) return;
    const TRelation* r = FindRelation(relation.toStdString());
    if (!r) return;  // the list holds only the table's labels
    btnProcurar->setText(kCancelar);
    Running = true;
    CheckRelation(r->MasterTable, r->DetailTable, r->KeyColumns);
    ShowMessage(Running ? QStringLiteral("Processo finalizado com sucesso.")
                        : QStringLiteral("Processo finalizado pelo usuário."));
    Running = false;
    btnProcurar->setText(kProcurar);
  } else if (btnProcurar->text() == kCancelar) {
    btnProcurar->setText(kProcurar);
    Running = false;
  }
}

void TForm1::CheckRelation(const std::string& masterTable, const std::string& detailTable,
                           const TKeyColumns& keys) {
  // However the scan ends, what it held back for the screen reaches the widgets.
  try {
    ::CheckRelation(*this, TScanComponents{QMAS, QDET, cdsMAS, cdsDET}, masterTable, detailTable,
                    keys);
  } catch (...) {
    ShowHeldBack();
    throw;
  }
  ShowHeldBack();
}

void TForm1::ShowHeldBack() {
  FlushResultLines();
  ProgressBar1->Sync();
  lbStatus->Sync();
}

void TForm1::SetStatusCaption(const std::string& text) {
  lbStatus->SetCaption(text);
  pacer_->RequestFrame();
}

void TForm1::SetProgressPosition(int position) { ProgressBar1->SetPosition(position); }
void TForm1::SetProgressMin(int min) { ProgressBar1->SetMin(min); }
void TForm1::SetProgressMax(int max) { ProgressBar1->SetMax(max); }
int TForm1::ProgressPosition() const { return ProgressBar1->Position(); }

// Writing a line into the list costs far more than the rest of a row, and nobody sees it before
// the next repaint; so the lines of a frame go in together, just before it paints.
void TForm1::AppendResultLine(const std::string& line) {
  if (!pendingLines_.isEmpty()) pendingLines_ += u'\n';
  pendingLines_ += QString::fromStdString(line);
  pacer_->RequestFrame();
}

void TForm1::FlushResultLines() {
  if (pendingLines_.isEmpty()) return;
  mResultado->appendPlainText(pendingLines_);
  pendingLines_.clear();
}

void TForm1::ProcessMessages() { QCoreApplication::processEvents(); }
