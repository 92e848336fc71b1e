#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

class QLabel;
class QScrollArea;

// The service's text pages (about, agreement, the point and level rules), loaded by page id each
// time the screen opens and shown under the logo as plain wrapped text: nothing in the page is
// loaded or opened.
class QMAboutCompanyViewController : public QMRootViewController
{
    Q_OBJECT
public:
    QMAboutCompanyViewController(const QString &title, const QString &op, QWidget *parent = nullptr);

    QString OP() const { return m_OP; }
    QLabel *iconView() const { return m_icon; }
    QScrollArea *contentScrollV() const { return m_contentScrollV; }
    QLabel *contentLab() const { return m_contentLab; }

    // Lines of page text laid out so far, by every page: the work a page's text cost.
    static qint64 laidOutLineCount();

    static constexpr int kIconHeight = 60;
    static constexpr int kTextFontSize = 16;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutContent();
    void showPage(const QString &html);
    void sizeContent();

    QString m_OP;
    QLabel *m_icon = nullptr;
    QScrollArea *m_contentScrollV = nullptr;
    QLabel *m_contentLab = nullptr;
};
