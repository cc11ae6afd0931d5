#pragma once

#include <optional>

#include "library/settings.h"
#include "ui/card_dialog.h"

class QLineEdit;

// Asks for one web link of the link popup: a name and an address.
class AddLinkDialog : public CardDialog {
    Q_OBJECT
public:
    explicit AddLinkDialog(QWidget* parent = nullptr);

    // The new entry once the dialog was accepted.
    std::optional<nimbrel::LinkRecord> result_link;

    // "添加": accepts with the stripped name and address; either left blank keeps the dialog open.
    void _do_save();

private:
    friend class TestAddLinkDialog;
    friend class TestSettingsDialog;

    QLineEdit* _name = nullptr;
    QLineEdit* _url = nullptr;
};
