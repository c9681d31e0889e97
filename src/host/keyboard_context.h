#pragma once
// What every view of a keyboard can reach: the text proxy that typing goes to. That is the host
// field's proxy, except while the keyboard's own text field is active: then typing goes there.

#include "host/text_document_proxy.h"

namespace lumeno::host {

class KeyboardContext {
 public:
  // `hostProxy` must outlive the context.
  explicit KeyboardContext(TextDocumentProxy& hostProxy) : hostProxy_(&hostProxy) {}

  // The current proxy: the active in-keyboard field's, or the host's.
  TextDocumentProxy& textDocumentProxy() const {
    return activeField_ ? *activeField_ : *hostProxy_;
  }
  TextDocumentProxy& hostProxy() const { return *hostProxy_; }

  // Routes typing to the keyboard's own field while it has focus; nullptr routes it back to the
  // host. The field must stay alive while it is active.
  void setActiveTextField(TextDocumentProxy* field) { activeField_ = field; }
  bool isTextFieldActive() const { return activeField_ != nullptr; }

 private:
  TextDocumentProxy* hostProxy_;
  TextDocumentProxy* activeField_ = nullptr;
};

}  // namespace lumeno::host
