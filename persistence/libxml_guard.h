// libxml2 calls the functions we hand it (error handlers, SAX handlers)
// from its own C frames, which an exception must never pass through.  Such
// a function runs its work through a libxml_guard: the first exception the
// work throws (mostly a failed allocation) is kept and the parser stopped,
// and the caller throws it again once libxml2 has returned and what it
// held is freed.
#ifndef QUENDAL_PERSISTENCE_LIBXML_GUARD_H
#define QUENDAL_PERSISTENCE_LIBXML_GUARD_H

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <exception>

class libxml_guard {
public:
    // Runs work unless something is kept already; what it throws is kept
    // and the parser (when given) stopped.
    template <class Work>
    void run(xmlParserCtxtPtr parser, const Work &work) noexcept
    {
        if (failure_)
            return;
        try {
            work();
        } catch (...) {
            failure_ = std::current_exception();
            if (parser)
                xmlStopParser(parser);
        }
    }

    bool failed() const { return static_cast<bool>(failure_); }

    // Throws what was kept (once); nothing when nothing was.
    void rethrow()
    {
        if (!failure_)
            return;
        std::exception_ptr kept = failure_;
        failure_ = nullptr;
        std::rethrow_exception(kept);
    }

private:
    std::exception_ptr failure_;
};

// The parser a report of libxml2's comes from, or null: libxml2 gives the
// parser as the report's context for these domains only.
inline xmlParserCtxtPtr libxml_error_parser(const xmlError *error)
{
    if (!error || !error->ctxt)
        return nullptr;
    switch (error->domain) {
    case XML_FROM_PARSER:
    case XML_FROM_HTML:
    case XML_FROM_DTD:
    case XML_FROM_NAMESPACE:
    case XML_FROM_IO:
    case XML_FROM_VALID:
        return static_cast<xmlParserCtxtPtr>(error->ctxt);
    default:
        return nullptr;
    }
}

#endif
