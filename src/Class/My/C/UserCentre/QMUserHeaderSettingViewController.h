#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QList>
#include <QStringList>

class QLabel;
class QPushButton;

// "更改头像": nine preset pictures in a grid, a large preview of the chosen one, and the save
// button that uploads it as the avatar.
class QMUserHeaderSettingViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMUserHeaderSettingViewController(QWidget *parent = nullptr);

    QLabel *previewImageView() const { return m_previewImageView; }
    QWidget *headerView() const { return m_headerView; }
    QPushButton *saveButton() const { return m_saveButton; }
    QStringList dataArr() const { return m_dataArr; }
    int index() const { return m_index; }
    // The name of the picture the preview shows.
    QString previewImageName() const { return m_previewName; }
    QList<QPushButton *> headerButtons() const { return m_buttons; }

    void headerBtnClick(QPushButton *button);
    void saveClick();
    // Places the preset buttons in the header view at its current size.
    void addAllHeaderImgBtn();

    static constexpr int kButtonSide = 70;
    static constexpr int kPreviewSide = 100;

protected:
    void setupXIBControlsAttribute() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPreview(const QString &name);

    QLabel *m_previewImageView;
    QWidget *m_headerView;
    QPushButton *m_saveButton;
    QStringList m_dataArr;
    QList<QPushButton *> m_buttons;
    QString m_previewName;
    int m_index = 0;
    int m_headerImgViewCons = 0;
};
