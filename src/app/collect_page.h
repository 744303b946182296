#pragma once

// CollectPage is the page "采集": the one place that lays it out. The collect panel's widgets
// (the address row, the list view, the list commands) and the job panel's (the output row, the
// job's buttons, the progress bar) are placed in one grid with the log box under them; each
// panel keeps driving only its own widgets, and the page's layout holds them all. Window thread
// only.

#include <QWidget>

namespace corvane::app {

class CollectPanel;
class JobPanel;

class CollectPage : public QWidget {
  Q_OBJECT

 public:
  // Places the panels' widgets and the log box (the page takes them over); the panels must
  // outlive the page's use of them.
  CollectPage(const CollectPanel& collect, const JobPanel& job, QWidget* log,
              QWidget* parent = nullptr);
};

}  // namespace corvane::app
