#include "services/Connection.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/socket.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace services {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// After a refusal the client may still be sending (the rest of a body too large): the server stops
// sending and reads on for a moment before closing, as a close with unread bytes resets the
// connection and the client could lose the answer it has not read yet.
constexpr std::chrono::milliseconds lingerTime{1000};
constexpr std::size_t lingerBytes = 256 * 1024;

class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(tcp::socket socket, const ConnectionLimits& limits, const RequestHandler& handler,
               net::thread_pool& workers)
        : stream_(std::move(socket)), limits_(limits), handler_(handler), workers_(workers) {
        beast::error_code ignored;
        const auto peer = stream_.socket().remote_endpoint(ignored);
        if (!ignored) remoteAddress_ = peer.address().to_string();
    }

    void start() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->readHeader(); });
    }

  private:
    void readHeader() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(limits_.maxHeaderBytes));
        parser_->body_limit(limits_.maxBodyBytes);
        // One deadline for the whole request, header and body: bytes trickling in do not extend it.
        stream_.expires_after(limits_.requestTimeout);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec) {
        if (ec) return readFailed(ec);
        const auto& header = parser_->get();
        // Only "chunked" is a framing both this server and a proxy in front agree on; anything else
        // (gzip, a list, two fields) could be read as another length by one of them.
        int encodings = 0;
        bool chunked = false;
        for (const auto& field : header)
            if (field.name() == http::field::transfer_encoding) {
                ++encodings;
                chunked = beast::iequals(field.value(), "chunked");
            }
        if (encodings > 0 && (encodings > 1 || !chunked))
            return refuse(400, "malformed_request",
                          "a Transfer-Encoding other than \"chunked\" is not accepted");
        if (parser_->is_done()) return onRequest();
        if (beast::iequals(header[http::field::expect], "100-continue")) {
            interim_.emplace(http::status::continue_, header.version());
            http::async_write(stream_, *interim_,
                              [self = shared_from_this()](beast::error_code writeEc, std::size_t) {
                                  if (writeEc) return self->close();
                                  self->readBody();
                              });
            return;
        }
        readBody();
    }

    void readBody() {
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec) return self->readFailed(ec);
                             self->onRequest();
                         });
    }

    void readFailed(beast::error_code ec) {
        if (ec == http::error::body_limit)
            return refuse(
                413, "body_too_large",
                "the request body is larger than " + std::to_string(limits_.maxBodyBytes) + " bytes");
        if (ec == http::error::header_limit)
            return refuse(
                431, "header_too_large",
                "the request's header is larger than " + std::to_string(limits_.maxHeaderBytes) + " bytes");
        // The client went away (before a request or in the middle of one), or sent too slowly (the
        // deadline has closed the socket already), or the socket failed: nothing to answer.
        static const auto& httpErrors = make_error_code(http::error::end_of_stream).category();
        if (ec == http::error::end_of_stream || ec == http::error::partial_message ||
            ec.category() != httpErrors)
            return close();
        refuse(400, "malformed_request", "the request is not well-formed HTTP: " + ec.message());
    }

    void refuse(int status, std::string_view code, const std::string& message) {
        Response res;
        sendError(res, status, code, message);
        res.close = true;
        write(res, false);
    }

    void onRequest() {
        http::request<http::string_body> message = parser_->release();
        keepAlive_ = message.keep_alive();
        version_ = message.version();
        const bool head = message.method() == http::verb::head;
        Request request;
        request.remoteAddress = remoteAddress_;
        request.method = head ? "GET" : std::string(message.method_string());
        if (!parseTarget(message.target(), request)) {
            Response res;
            sendError(res, 400, "malformed_request", "the request target is not a path with a valid query");
            return write(res, head);
        }
        if (const auto found = message.find(http::field::authorization); found != message.end())
            request.authorization = std::string(found->value());
        if (const auto found = message.find(http::field::origin); found != message.end())
            request.origin = std::string(found->value());
        if (const auto found = message.find(http::field::access_control_request_method);
            found != message.end())
            request.preflightMethod = std::string(found->value());
        request.body = std::move(message.body());
        // The routes wait on Redis: they run on a worker, which sends the answer itself when the
        // socket takes it at once (nearly always: it is small); only what is left over, and the
        // next read, go back to this connection's network thread.
        net::post(workers_, [self = shared_from_this(), request = std::move(request), head]() mutable {
            Response res;
            try {
                self->handler_(request, res);
            } catch (const std::exception&) {
                res = Response{};
                sendError(res, 500, "internal_error", "the server failed on this request");
            }
            self->write(res, head);
        });
    }

    // Runs on the network thread or on a worker, while no read or write of this connection is
    // pending (every operation's timer is cancelled as it completes), so nothing else touches the
    // socket meanwhile.
    void write(const Response& res, bool head) {
        response_.emplace(static_cast<http::status>(res.status), version_);
        // A 204 (a preflight's answer) has no body, nor any length or type of one.
        const bool noContent = res.status == 204;
        if (!noContent) response_->set(http::field::content_type, "application/json; charset=utf-8");
        for (const auto& [name, value] : res.headers) response_->set(name, value);
        response_->keep_alive(keepAlive_ && !res.close);
        if (!noContent) {
            response_->body() = res.body;
            response_->prepare_payload();
        }
        if (head) response_->body().clear();  // the length stays that of the GET's body
        serialize();
        // A socket whose buffer is full (a client that does not read) takes the rest by an event,
        // under the write deadline: a worker never waits on a client.
        const ssize_t sent =
            ::send(stream_.socket().native_handle(), out_.data(), out_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
        const std::size_t done = sent < 0 ? 0 : static_cast<std::size_t>(sent);
        // The next read is started from here too: it touches the socket only through the reactor,
        // which takes operations from any thread, and its completion runs on the network thread.
        if (done == out_.size()) return written();
        net::dispatch(stream_.get_executor(), [self = shared_from_this(), done] {
            self->stream_.expires_after(self->limits_.writeTimeout);
            net::async_write(self->stream_, net::buffer(self->out_.data() + done, self->out_.size() - done),
                             [self](beast::error_code ec, std::size_t) {
                                 if (ec) return self->close();
                                 self->written();
                             });
        });
    }

    void serialize() {
        out_.clear();
        http::serializer<false, http::string_body> serializer(*response_);
        beast::error_code ec;
        while (!ec && !serializer.is_done())
            serializer.next(ec, [&](beast::error_code&, const auto& buffers) {
                for (const auto buffer : beast::buffers_range_ref(buffers))
                    out_.append(static_cast<const char*>(buffer.data()), buffer.size());
                serializer.consume(beast::buffer_bytes(buffers));
            });
    }

    void written() {
        if (!response_->keep_alive()) return linger();
        readHeader();
    }

    void linger() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(lingerTime);
        drain();
    }

    void drain() {
        buffer_.clear();  // what is drained is dropped; the request buffer serves, no buffer of its own
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->drained_ += n;
                                    if (ec || self->drained_ > lingerBytes) return self->close();
                                    self->drain();
                                });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    const ConnectionLimits& limits_;
    const RequestHandler& handler_;
    net::thread_pool& workers_;
    std::string remoteAddress_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<http::empty_body>> interim_;
    std::optional<http::response<http::string_body>> response_;
    std::string out_;         // the answer as sent
    bool keepAlive_ = false;  // the last request's wish
    unsigned version_ = 11;
    std::size_t drained_ = 0;
};

}  // namespace

void serveConnection(tcp::socket socket, const ConnectionLimits& limits, const RequestHandler& handler,
                     net::thread_pool& workers) {
    std::make_shared<Connection>(std::move(socket), limits, handler, workers)->start();
}

}  // namespace services
