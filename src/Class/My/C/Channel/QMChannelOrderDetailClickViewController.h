#pragma once

#include "Class/My/M/Channel/QMChannelPublicDetailModel.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <optional>

class QLabel;

// The detail of one order, user or role a channel brought: twelve caption and value rows whose
// captions, values and hidden captions depend on the kind (0 order, 1 user, 2 role).
class QMChannelOrderDetailClickViewController : public QMRootViewController
{
    Q_OBJECT
public:
    QMChannelOrderDetailClickViewController(int detailType, const QString &ID, QWidget *parent = nullptr);

    int detailType() const { return m_detailType; }
    QString ID() const { return m_ID; }

    // The rows, top to bottom; value label and caption label of each.
    enum Row {
        Time, OrderID, ChannelID, ChannelName, AppName, UID, UserName, Amout, RealAmount, Daibi, Accountbalance,
        Brokerage, RowCount
    };
    QLabel *valueLabel(Row row) const { return m_values.at(row); }
    QLabel *captionLabel(Row row) const { return m_captions.at(row); }

    void dataRequest();
    void setupOrderView(const std::optional<QMChannelPublicDetailModel> &model);
    void setupUserView(const std::optional<QMChannelPublicDetailModel> &model);
    void setupRoleView(const std::optional<QMChannelPublicDetailModel> &model);

protected:
    void viewDidLoad() override;

private:
    // A row's fill: a caption (a null one keeps the row's own) and the record's field shown, or
    // the caption hidden and the value left as it is.
    struct Fill
    {
        QString caption;
        QString QMChannelPublicDetailModel::*field = nullptr;
        bool hideCaption = false;
    };
    void fill(const QList<Fill> &rows, const QMChannelPublicDetailModel &record);

    int m_detailType;
    QString m_ID;
    QList<QLabel *> m_values;
    QList<QLabel *> m_captions;
};
