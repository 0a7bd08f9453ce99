#pragma once
// One call of `dravolen call`: the arguments checked against the method's
// parameters and turned into values before anything is called, the call
// through IDispatch, and its outputs printed.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/com/interfaces.h"
#include "platform/com/type_description.h"
#include "tools/argumenty.h"

namespace dravolen::tools {

// How the outputs are printed: one NAME=VALUE line each (line breaks and
// backslashes escaped), or one JSON object of them all.
enum class Output { Lines, Json };

class PreparedCall {
public:
    // Raises Refusal for an argument whose name is none of the method's
    // parameters, for an [in] or [in, out] parameter left out, and for a
    // value the parameter's type cannot take (the message names the
    // parameter and its type).
    PreparedCall(const com::MethodDescription& method, const Arguments& args);
    ~PreparedCall();
    PreparedCall(const PreparedCall&) = delete;
    PreparedCall& operator=(const PreparedCall&) = delete;

    // Calls the method through object's IDispatch by its name. Prints every
    // out and in/out value as NAME=VALUE to out, also after a failed call
    // (the method may have written them back), then `wynik=N` after a
    // successful one (or all of them as one JSON object, a failure's code
    // and text under "error"); a failure goes to err as "METHOD failed: CODE
    // TEXT". lastError gives the error object's text when the call left none
    // in its exception information. Answers 0 after a successful call, 3
    // after one whose integer result is negative, 1 after a failed one.
    int invoke(com::IDispatch& object, std::ostream& out, std::ostream& err,
               const std::function<std::string()>& lastError, Output format = Output::Lines);

private:
    const com::MethodDescription& method_;
    std::vector<com::VARIANT> values_;
};

// The method's line (name, DISPID, slot) and one line per parameter, as
// `dravolen methods` prints them.
std::string describeMethod(const com::MethodDescription& method);

}  // namespace dravolen::tools
