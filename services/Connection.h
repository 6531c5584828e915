#pragma once
// One client connection, served by events: requests are read one after another (pipelined ones
// answered in order), each handed to a worker thread for the routes and answered, under a deadline
// for the whole request, so a client that sends slowly or not at all costs a socket and a buffer but
// no thread.
#include "services/HttpMessage.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <cstddef>
#include <functional>

namespace services {

struct ConnectionLimits {
    std::size_t maxBodyBytes = 4096;
    std::size_t maxHeaderBytes = 8192;
    // From the connection's start or the previous answer until the request is read whole.
    std::chrono::milliseconds requestTimeout{5000};
    std::chrono::milliseconds writeTimeout{5000};
};

using RequestHandler = std::function<void(Request&, Response&)>;

// The socket's executor must be a strand (or a single-threaded context). The handler runs on the
// workers, as it blocks (on Redis); it, the limits and the workers must outlive every connection.
void serveConnection(boost::asio::ip::tcp::socket socket, const ConnectionLimits& limits,
                     const RequestHandler& handler, boost::asio::thread_pool& workers);

}  // namespace services
