#pragma once

#include <string>
#include <vector>

#include "library/backup_shelf.h"
#include "ui/card_dialog.h"

class QListWidget;

// "恢复备份": the automatic copies of the library, newest first (and chosen to begin with), by
// date and number of prompts. "恢复" (or Enter on a row) asks once more in a second card ("替换") before the dialog is accepted; the chosen copy
// is then `chosen_path`. The caller does the restore.
class RestoreDialog : public CardDialog {
    Q_OBJECT
public:
    RestoreDialog(const std::vector<nimbrel::BackupCopy>& copies, QWidget* parent = nullptr);

    // The text of a copy's row: "2026-12-15 09:30  ·  12 条提示词".
    static QString row_text(const nimbrel::BackupCopy& copy);

    QListWidget* list() const { return _list; }
    QPushButton* restore_button() const { return _restore; }
    std::string chosen_path;

private:
    void _confirm();

    std::vector<nimbrel::BackupCopy> _copies;
    QListWidget* _list = nullptr;
    QPushButton* _restore = nullptr;
};
