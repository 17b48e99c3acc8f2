#pragma once
#include <QLineEdit>
#include <QString>

class QToolButton;

// A line edit for a database file path, with a browse button inside its right end.
class TFilenameEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString filter READ filter WRITE setFilter)
  Q_PROPERTY(QString dialogTitle READ dialogTitle WRITE setDialogTitle)

 public:
  static constexpr int kButtonWidth = 21;

  explicit TFilenameEdit(QWidget* parent = nullptr);

  // The name the text stands for (FileNameFromText).
  QString FileName() const;

  const QString& filter() const { return filter_; }
  void setFilter(const QString& filter) { filter_ = filter; }
  const QString& dialogTitle() const { return dialogTitle_; }
  void setDialogTitle(const QString& title) { dialogTitle_ = title; }
  QToolButton* Button() const { return button_; }

  // Opens the file dialog; a confirmed choice becomes the text.
  void Browse();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceButton();

  QToolButton* button_;
  QString filter_;
  QString dialogTitle_ = QStringLiteral("Browse");
  QString initialDir_;  // the folder of the last chosen file
};
