#pragma once

// The help window's page viewer: the bundled help pages (qrc:) load here directly, a web page through
// the page viewer's HTTP socket. Every address a click is about to load first passes CancelLoad; a
// link that asks for a new window (target="_blank" on a bundled page) goes to NewWindow's viewer.

#include <functional>

#include "update/HTMLViewer.h"

class HelpViewer : public HTMLViewer {
  Q_OBJECT
 public:
  explicit HelpViewer(QWidget* parent = nullptr);

  // Loads an address: a bundled page at once, "about:" as an empty page, anything else as a web page.
  void Load(const QString& address);
  // The address of the page shown (or loading).
  QString Address() const { return address_; }

  // True cancels the load. Unset: every address loads.
  std::function<bool(const QString& address)> CancelLoad;
  // The viewer that takes a page meant for a new window. Unset: the page loads here.
  std::function<HelpViewer*(const QString& address)> NewWindow;

 Q_SIGNALS:
  void TitleChanged(const QString& title);

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  void FollowLink(const QUrl& link);
  // Loads a link's address unless CancelLoad refuses it.
  void Offer(const QString& address);
  void ShowBundled(const QString& address);

  QString address_;
  QStringList newWindowLinks_;  // of the bundled page shown
};
