#pragma once
#include <QLabel>
#include <QString>
#include <string>
#include <string_view>

// The status line. A scan gives it a caption for every detail row, far more often than the
// screen shows one; the label keeps the newest and takes it as its text on Sync, which the
// window runs once per frame just before it paints, so a row costs a copy of the text and not
// a setText with its accessibility update and repaint marking.
class TStatusLabel : public QLabel {
 public:
  using QLabel::QLabel;

  // Keeps the caption for the next Sync.
  void SetCaption(std::string_view caption) {
    newest_.assign(caption);
    held_ = true;
  }
  // The newest caption, whether or not the label shows it yet.
  QString Caption() const;
  // The label takes the newest caption as its text now.
  void Sync();

 private:
  std::string newest_;
  bool held_ = false;  // newest_ is not yet the label's text
};
