#include "menu/menu_node.h"

// An item or a separator owns nothing but its strings.
void CMenuNode::Clear() {}
