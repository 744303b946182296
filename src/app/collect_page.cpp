#include "app/collect_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/collect_panel.h"
#include "app/job_panel.h"

namespace corvane::app {

CollectPage::CollectPage(const CollectPanel& collect, const JobPanel& job, QWidget* log,
                         QWidget* parent)
    : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(10, 8, 10, 6);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(5);

  grid->addWidget(collect.address_label(), 0, 0);
  grid->addWidget(collect.address_box(), 0, 1);
  grid->addWidget(collect.add_button(), 0, 2);

  grid->addWidget(job.output_label(), 1, 0);
  grid->addWidget(job.output_box(), 1, 1);
  grid->addWidget(job.change_button(), 1, 2);

  grid->addWidget(collect.list_view(), 2, 0, 2, 2);
  auto* side = new QVBoxLayout;
  side->setSpacing(4);
  side->addWidget(collect.list_commands());
  side->addSpacing(8);
  side->addWidget(job.job_buttons());
  side->addStretch(1);
  grid->addLayout(side, 2, 2, 2, 1);
  grid->setColumnStretch(1, 1);

  grid->addWidget(job.progress_bar(), 4, 0, 1, 3);
  grid->addWidget(log, 5, 0, 1, 3);
  grid->setRowStretch(3, 1);
}

}  // namespace corvane::app
