/*
 * Returns the single share record, created on the first call and never freed.
 */
#include "Class/Share/M/QMShareModel.h"

QMShareModel *QMShareModel::shareModel()
{
    static QMShareModel *model = new QMShareModel;
    return model;
}
