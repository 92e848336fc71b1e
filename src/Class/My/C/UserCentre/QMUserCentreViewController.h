#pragma once

#include "Config/FoundationClass/Base/QMRootTableViewController.h"
#include "Class/My/M/QMUserCenterModel.h"

#include <QImage>
#include <QStringList>
#include <optional>

class QMRootTableViewCell;
class ZPImagePickerController;

// "用户中心": the account in eight rows, reloaded each time the screen comes on screen, and the
// way to the avatar, the password change, the phone and e-mail bindings and the real-name check.
class QMUserCentreViewController : public QMRootTableViewController
{
    Q_OBJECT
public:
    explicit QMUserCentreViewController(QWidget *parent = nullptr);

    enum Row { Avatar, UserID, Account, Level, Password, Phone, Mail, RealName };

    QStringList dataArray() const { return m_dataArray; }
    const std::optional<QMUserCenterModel> &model() const { return m_model; }
    bool isShiMing() const { return m_isShiMing; }
    ZPImagePickerController *imagePickerController();

    void headerRefresh();
    void didSelectRowAtIndexPath(int row);
    // The picked picture: cropped to a centred square and encoded off the window's thread, then
    // uploaded.
    void selectImageFinished(const QImage &image);
    // The largest centred square of a picture.
    static QImage squareCrop(const QImage &image);

    static constexpr int cellHeight = 60;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void setupTableView();
    QMRootTableViewCell *cellForRow(int row);
    void showAvatarSheet();
    void uploadAvatarText(const QString &text);
    void closeImagePicker();
    void push(QMViewController *vc);

    QStringList m_dataArray;
    std::optional<QMUserCenterModel> m_model;
    bool m_isShiMing = true;
    ZPImagePickerController *m_imagePickerController = nullptr;
};
