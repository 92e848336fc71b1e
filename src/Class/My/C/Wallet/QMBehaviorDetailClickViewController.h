#pragma once

#include "Class/My/M/Wallet/QMBehaviorDetailModel.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QHash>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

// The detail of one record ("明细"): its title, amount, kind, time, order number and account,
// loaded by the order id. The captions stay with empty values until the answer comes; a refused
// request leaves them so.
class QMBehaviorDetailClickViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMBehaviorDetailClickViewController(const QString &orderID, QWidget *parent = nullptr);

    QString orderID() const { return m_orderID; }
    const std::optional<QMBehaviorDetailModel> &model() const { return m_model; }

    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *acountLabel() const { return m_acountLabel; }
    QLabel *typeLabel() const { return m_typeLabel; }
    QLabel *timeLabel() const { return m_timeLabel; }
    QLabel *orderLabel() const { return m_orderLabel; }
    QLabel *payNameLabel() const { return m_payNameLabel; }
    // The top distance of the name row: below the bar, with a margin.
    int nameLabCons() const { return m_nameLabCons; }

    void dataRequest();
    // Shows or hides a value's whole row: its caption goes with it.
    void setRowHidden(QLabel *value, bool hidden);

protected:
    void viewDidLoad() override;
    // The request for the record; another kind of record asks its own. The callbacks are
    // delivered through the screen.
    virtual void fetchDetail(std::function<void(const QMBehaviorDetailModel &)> success, QMFailureBlock failure);
    // Fills the labels from `model()`.
    virtual void setupView();
    // A caption and its value label, as one row of the detail.
    QLabel *addRow(const QString &caption);

private:
    QString m_orderID;
    std::optional<QMBehaviorDetailModel> m_model;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_acountLabel = nullptr;
    QLabel *m_typeLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
    QLabel *m_orderLabel = nullptr;
    QLabel *m_payNameLabel = nullptr;
    QVBoxLayout *m_layout = nullptr;
    // Each value label's caption.
    QHash<QLabel *, QLabel *> m_captions;
    int m_nameLabCons = 0;
};
