#pragma once
// The about box: the program's name, version and author, with the mail and
// web addresses as links. Shown modally.
// Created at start-up with the other windows; lives until the program ends.

#include <QDialog>

class QLabel;
class QPushButton;

namespace kv::gui {

class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    QLabel *backgroundImage = nullptr; // the picture behind everything
    QLabel *titleLabel = nullptr, *versionLabel = nullptr;
    QLabel *authorCaption = nullptr, *authorLabel = nullptr; // author
    QLabel *mailCaption = nullptr, *mailLabel = nullptr;     // mail
    QLabel *webCaption = nullptr, *webLabel = nullptr;       // web
    QPushButton *okButton = nullptr;

public slots:
    void okClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void openMail();
    void openWeb();
    // The pointing hand over an address: set only over the normal cursor,
    // and only the hand set here is taken back.
    void showLinkCursor();
    void restoreCursor();

    bool m_handSet = false;
};

} // namespace kv::gui
