// Below high.
#pragma once
