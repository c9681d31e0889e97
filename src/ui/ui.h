#pragma once
// ui/: the declarative view layer. Screens are values computed from state (views.h, modifier.h),
// a ViewHost keeps the committed tree, runs appear and notification actions and dispatches input
// (view_host.h), and renderers turn a tree into JSON for the browser (json_renderer.h) or a text
// outline for tests and the command line (outline.h). Includes platform/ only.

#include "ui/animation.h"
#include "ui/binding.h"
#include "ui/button_style.h"
#include "ui/color.h"
#include "ui/environment.h"
#include "ui/font.h"
#include "ui/geometry.h"
#include "ui/json_renderer.h"
#include "ui/modifier.h"
#include "ui/node.h"
#include "ui/outline.h"
#include "ui/render_tree.h"
#include "ui/shape.h"
#include "ui/transaction.h"
#include "ui/view.h"
#include "ui/view_host.h"
#include "ui/views.h"
