#pragma once

#include "Class/Game/M/QMGameCommentModel.h"
#include "Platform/QMRootTableViewCell.h"

#include <QFont>

class QLabel;

// One comment: the author's name (shortened) and the time on the first line, the text below it
// on as many lines as it needs. A row is as high as its text makes it.
class QMGameCommentTableViewCell : public QMRootTableViewCell
{
    Q_OBJECT
public:
    explicit QMGameCommentTableViewCell(QWidget *parent = nullptr);

    void setModel(const QMGameCommentModel &model);
    void setCellModel(const QVariant &model) override;

    QLabel *nameLab() const { return m_nameLab; }
    QLabel *timeLab() const { return m_timeLab; }
    QLabel *contentLab() const { return m_contentLab; }

    // The row height of a comment in a list `width` wide.
    static int heightForModel(const QMGameCommentModel &model, int width);
    // A name longer than five characters shows its first five and "***"; the cut never splits a
    // character (an emoji, an accented letter).
    static QString displayName(const QString &username);
    // The cell's font: the system font of size 15.
    static QFont cellFont();

    static constexpr int kTop = 5;
    static constexpr int kLineHeight = 16;
    static constexpr int kTextGap = 10;
    static constexpr int kBottom = 5;
    static constexpr int kNameLength = 5;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupViewsLayout();

    QLabel *m_nameLab;
    QLabel *m_timeLab;
    QLabel *m_contentLab;
};
