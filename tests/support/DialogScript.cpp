/*
 * Stands in for the presenter of modMsg and answers from a queue. Both kinds of dialog are first
 * turned into a ShownDialog; Answer then compares it with the front expectation, picks a caption
 * and records the dialog, and ShowPlainBox turns that caption back into a result code.
 * Expectations are met strictly in the order they were added.
 */
#include "support/DialogScript.h"

#include <gtest/gtest.h>

namespace testsupport {

DialogScript::DialogScript() {
  previous_ = modMsg::SetPresenter(this);
}

DialogScript::~DialogScript() {
  modMsg::SetPresenter(previous_);
  for (const Expectation& e : expected_) ADD_FAILURE() << "expected dialog never shown: " << e.text.toStdString();
}

DialogScript& DialogScript::Expect(const QString& text, const QString& caption) {
  expected_.append({text, caption});
  return *this;
}

QString DialogScript::Answer(ShownDialog shown) {
  // Without a cancel button the default one stands in.
  const QString harmless = shown.cancelCaption.isEmpty() ? shown.defaultCaption : shown.cancelCaption;
  if (expected_.isEmpty()) {
    ADD_FAILURE() << "unexpected dialog: " << shown.Text().toStdString();
    shown.answer = harmless;
  } else if (!shown.Text().contains(expected_.first().text)) {
    // The expectation stays at the front, so a stray dialog before the awaited one costs one
    // failure and the awaited one can still match.
    ADD_FAILURE() << "dialog shown: " << shown.Text().toStdString()
                  << "\nexpected one containing: " << expected_.first().text.toStdString();
    shown.answer = harmless;
  } else {
    const Expectation e = expected_.takeFirst();
    shown.answer = e.caption.isEmpty() ? shown.defaultCaption : e.caption;
    if (!shown.captions.contains(shown.answer)) {
      ADD_FAILURE() << "dialog has no button " << shown.answer.toStdString() << ": " << shown.Text().toStdString();
      shown.answer = harmless;
    }
  }
  shown_.append(shown);
  return shown.answer;
}

QString DialogScript::ShowDialog(const modMsg::MessageDialog& dialog) {
  ShownDialog shown;
  shown.title = dialog.title;
  shown.message = dialog.message;
  shown.explanation = dialog.explanation;
  shown.icon = static_cast<qint64>(dialog.icon);
  for (const modMsg::Button* b : {&dialog.action, &dialog.alternate, &dialog.cancel}) {
    if (!b->visible) continue;
    shown.captions.append(b->caption);
    if (b->isDefault) shown.defaultCaption = b->caption;
    if (b->isCancel) shown.cancelCaption = b->caption;
  }
  return Answer(shown);
}

qint64 DialogScript::ShowPlainBox(const modMsg::PlainBox& box) {
  ShownDialog shown;
  shown.plainBox = true;
  shown.title = box.title;
  shown.message = box.text;
  shown.style = box.style;
  // The mask keeps the icon bits and drops the button bits in the low four: style 0x35 gives 0x30,
  // which is 48.
  shown.icon = box.style & 0x70;
  const bool retry = (box.style & 0x0F) == modMsg::kStyleRetryCancel;
  shown.captions =
      retry ? QStringList{QStringLiteral("Retry"), QStringLiteral("Cancel")} : QStringList{QStringLiteral("OK")};
  shown.defaultCaption = shown.captions.first();
  // With OK alone, first and last are the same caption, so the fallback in Answer presses OK.
  shown.cancelCaption = shown.captions.last();
  const QString answer = Answer(shown);
  if (answer == QLatin1String("Retry")) return modMsg::kResultRetry;
  if (answer == QLatin1String("Cancel")) return modMsg::kResultCancel;
  return modMsg::kResultOK;
}

}  // namespace testsupport
