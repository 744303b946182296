#pragma once

// The bundled rich-text pages of the window: the start page's news, the help page and the page
// that explains why items fail (resources/app). Their links name the configured addresses
// ("corvane:help", "corvane:news", "corvane:failure"); a link whose address is not configured
// leads to the bundled page that stands for it, or is left out where none does, so that no link
// does nothing. Window thread only.

#include <QString>
#include <QUrl>

class QTextBrowser;
class QWidget;

namespace corvane {
struct ServiceConfig;
}

namespace corvane::app {

class DesktopSeam;

// The bundled pages, as Qt resource addresses.
inline constexpr char kStartPageResource[] = ":/corvane/app/start.html";
inline constexpr char kHelpPageResource[] = ":/corvane/app/help.html";
inline constexpr char kFailurePageResource[] = ":/corvane/app/failures.html";

// Where "点击查看为什么会失败！" and the help page's failure link lead: the configured address,
// or the bundled page.
QUrl FailureHelpAddress(const ServiceConfig& services);

// A read-only browser showing a bundled page with its links resolved; a click on a link opens
// it through OpenHelpLink.
QTextBrowser* MakeBundledPage(const QString& resource, const ServiceConfig& services,
                              DesktopSeam* seam);

// Opens a link: a bundled page in a window of its own over `parent`, any other address through
// the seam (with a message when nothing can open it).
void OpenHelpLink(DesktopSeam& seam, QWidget* parent, const QUrl& url);

}  // namespace corvane::app
