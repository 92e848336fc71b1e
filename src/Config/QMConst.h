#pragma once

#include "Platform/QMAppStyle.h"
#include "Platform/QMCredentialStore.h"
#include "Platform/QMScreen.h"

#include <QString>

// Configuration of the client. The endpoint, the signing key and the cashier page are settings
// whose defaults are built in (the endpoint's is the CMake cache variable QM_DOMAIN_NAME), so a
// deployment can change them without a rebuild.

// The web API endpoint of this run (ends with "/api.php").
QString kQMDomainName();
// The endpoint the client was configured with: the default of the setting "Config/Endpoint".
inline const QString kQMDefaultDomainName = QStringLiteral(QM_DOMAIN_NAME);
// Whether `endpoint` can be the endpoint: an http or https URL with a host whose text ends with
// "/api.php" (image paths hang off what comes before it), and no user name or password in it
// (they would go out with every request and into the log).
bool QMIsValidEndpoint(const QString &endpoint);
bool QMEndpointHasUserInfo(const QString &endpoint);
// Whether requests to `endpoint` go unencrypted beyond this machine: plain http to a host that is
// not loopback.
bool QMEndpointIsPlainRemote(const QString &endpoint);
// Sets the endpoint of this run: the start-up's choice (command line or setting), and the test
// fixtures and the benchmarks, which start the sample server on a free port.
void QMSetDomainName(const QString &endpoint);

inline const QString kQMVersion_API = QStringLiteral("210");

// The six-digit signing key shared with the server; settings key "Config/SignKey".
QString kQMSignKey();
inline const QString kQMDefaultSignKey = QStringLiteral("618273");

// Share kit keys: settings ("Config/<name>") whose defaults are the built-in values.
QString kQMShareAppKey();
QString kQMShareWxAppKey();
QString kQMShareWxSecret();
QString kQMShareWxRedirectURL();
QString kQMShareQQAppKey();
QString kQMShareSinaAppKey();
QString kQMShareSinaSecret();
QString kQMShareSinaRedirectURL();

// Stored login state (key-value store keys).
inline const QString kUserLoginStatus = QStringLiteral("userLoginStatus");
inline const QString kUserName = QStringLiteral("userName");
// Which keychain entry holds the stored name's password ("userPsw" when absent; see QMStoredLogin).
inline const QString kUserPswKey = QStringLiteral("userPswKey");
// kUserPsw, the password's key, is QMCredentialStore's.

// Text-message code types of the account calls.
inline const QString kPhoneRegisterGetCodeType = QStringLiteral("3");
inline const QString kFindPswGetCodeType = QStringLiteral("7");

// Wording.
inline const QString kQMBehaviorCoinName = QStringLiteral("平台币");
inline const QString kQMBehaviorTicketName = QStringLiteral("代金券");
inline const QString kQMMainTitle_APP = QStringLiteral("Zento");

inline const QString AliPayUrlScheme = QStringLiteral("com.qm.fendix.alipay");
// The payment service's cashier page, which takes an order as its `order` parameter; settings key
// "Config/CashierURL", by default "/cashier" on the endpoint's host.
QString kQMCashierURL();

inline const QString kNotificationGameCommentSuccess = QStringLiteral("kNotificationGameCommentSuccess");

// Geometry.
inline constexpr int kGlobalMargin = 10;
// The window's default size is QMScreen's (kQMDefaultWindowWidth, kQMDefaultWindowHeight), the
// theme's colours QMTheme's: the platform reads them too.

// Common HUD texts.
inline const QString kQMTimeoutMsg = QStringLiteral("连接服务器超时,请检查网络!");
inline const QString kQMNoNetworkMsg = QStringLiteral("网络连接失败,请检查网络");
// An endpoint on this machine whose listening socket is another user's is sent no login or token,
// nor one whose listener the kernel could not name.
inline const QString kQMListenerNotOwnMsg = QStringLiteral("本机服务器不属于当前用户,登录信息未发送");
inline const QString kQMListenerUncheckedMsg = QStringLiteral("无法确认本机服务器是否属于当前用户,登录信息未发送");
