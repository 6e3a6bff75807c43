#pragma once

// The socket error codes the program's sockets report and its page fetchers share, so that one
// failure reads alike whichever way a request went; Qt's other failures carry 1000 + its error number.

#include <QtGlobal>

namespace SocketError {
inline constexpr qint64 kCouldNotConnect = 22;  // refused, or no answer within the time limit
inline constexpr qint64 kLostConnection = 102;  // cut off, or the request was closed
inline constexpr qint64 kNameResolution = 103;  // host not found
inline constexpr qint64 kInvalidPort = 107;
inline constexpr qint64 kUnsupportedAddress = 1301;  // not an http or https address
inline constexpr qint64 kFileNotWritten = 2000;      // the answer could not be written to its file
inline constexpr qint64 kTooLarge = 2001;            // the answer passed the policy's body cap
inline constexpr qint64 kTransferTimedOut = 2002;    // the answer began but did not end within the time limit
inline constexpr qint64 kProxyRefused = 2003;        // the proxy would not open the way to an https site
inline constexpr qint64 kProxyUnreachable = 2004;    // nothing listens at the proxy's address and port
inline constexpr qint64 kProxyNotFound = 2005;       // the proxy's host name is unknown
inline constexpr qint64 kProxyNoAnswer = 2006;       // through the proxy, no answer within the time limit
inline constexpr qint64 kProxyClosed = 2007;         // the proxy closed the connection without an answer
inline constexpr qint64 kProxyNotHTTP = 2008;        // what answered at the proxy's address is no HTTP proxy
inline constexpr qint64 kProxyFailed = 2009;         // any other failure of the exchange with the proxy
inline constexpr qint64 kSecureChannel = 2010;       // no secure connection (TLS) could be set up with the site
// The proxy, not the site, stood in the way.
inline constexpr bool IsProxyFailure(qint64 code) {
  return code >= kProxyRefused && code <= kProxyFailed;
}
}  // namespace SocketError
