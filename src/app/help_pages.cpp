/*
 * Shows HTML pages from the program's resources and decides where a clicked link leads.
 * MakeBundledPage fills the placeholder links of a page from the configured services before
 * showing it, and passes clicks to OpenHelpLink. That opens a "qrc" address in a new window, whose
 * links come back to it, and hands any other address to OpenOrSay. The click handlers keep the
 * seam by pointer or reference, so it must outlive these pages.
 */
#include "app/help_pages.h"

#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/desktop_seam.h"
#include "app/qt_text.h"
#include "settings/service_config.h"

namespace corvane::app {
namespace {

QString ReadResource(const QString& resource) {
  QFile file(resource);
  // A resource that cannot be opened gives an empty string, so the page appears blank and no error
  // is raised.
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Points the page's links named `name` at the address; without one, the paragraph holding the
// link goes, so that the page offers nothing that does nothing.
void ResolveLink(QString* html, const QString& name, const QString& address) {
  if (!address.isEmpty()) {
    html->replace(name, address);
    return;
  }
  // The pattern stays within one line, so an optional paragraph must be written on a single line
  // in the page or it will not be removed. It is greedy: two paragraphs sharing a line could go
  // together. The quotes around the name make it match the whole link address, not just its
  // beginning.
  html->remove(QRegularExpression(QStringLiteral("<p class=\"optional\">[^\\n]*\"") +
                                  QRegularExpression::escape(name) +
                                  QStringLiteral("\"[^\\n]*</p>")));
}

}  // namespace

QUrl FailureHelpAddress(const ServiceConfig& services) {
  if (!services.failure_help_url.empty()) return QUrl(FromUtf8(services.failure_help_url));
  // The constant begins with ":/", so the result is "qrc:/corvane/app/failures.html", the form
  // that OpenHelpLink recognises by its scheme.
  return QUrl(QStringLiteral("qrc") + QString::fromLatin1(kFailurePageResource));
}

QTextBrowser* MakeBundledPage(const QString& resource, const ServiceConfig& services,
                              DesktopSeam* seam) {
  // Created without a parent: the caller has to place it in a layout or delete it.
  auto* browser = new QTextBrowser;
  // Otherwise the browser would load a clicked link into itself as well as report the click.
  browser->setOpenLinks(false);
  browser->document()->setDocumentMargin(8);
  QString html = ReadResource(resource);
  // The help page's own link to the online help goes when there is none; elsewhere the bundled
  // help stands for it. News have no stand-in.
  ResolveLink(&html, QStringLiteral("corvane:online-help"), FromUtf8(services.help_url));
  ResolveLink(&html, QStringLiteral("corvane:help"),
              services.help_url.empty()
                  ? QStringLiteral("qrc") + QString::fromLatin1(kHelpPageResource)
                  : FromUtf8(services.help_url));
  ResolveLink(&html, QStringLiteral("corvane:news"), FromUtf8(services.news_url));
  html.replace(QStringLiteral("corvane:failure"), FailureHelpAddress(services).toString());
  browser->setHtml(html);
  QObject::connect(
      browser, &QTextBrowser::anchorClicked, browser,
      [seam, browser](const QUrl& url) { OpenHelpLink(*seam, browser->window(), url); });
  return browser;
}

void OpenHelpLink(DesktopSeam& seam, QWidget* parent, const QUrl& url) {
  if (url.scheme() != QStringLiteral("qrc")) {
    OpenOrSay(seam, parent, url);
    return;
  }
  // Turns the address back into a resource name: "qrc:/corvane/app/help.html" has the path
  // "/corvane/app/help.html", which becomes ":/corvane/app/help.html".
  const QString resource = QStringLiteral(":") + url.path();
  auto* window = new QDialog(parent);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setObjectName(QStringLiteral("bundled_page"));
  window->resize(560, 460);
  auto* browser = new QTextBrowser(window);
  browser->setOpenLinks(false);
  browser->document()->setDocumentMargin(8);
  const QString html = ReadResource(resource);
  browser->setHtml(html);
  browser->setAccessibleName(browser->documentTitle());
  window->setWindowTitle(browser->documentTitle());
  QObject::connect(browser, &QTextBrowser::anchorClicked, window,
                   [&seam, window](const QUrl& link) { OpenHelpLink(seam, window, link); });
  auto* column = new QVBoxLayout(window);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(browser);
  window->show();
}

}  // namespace corvane::app
