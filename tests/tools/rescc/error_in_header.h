#pragma once
#if WANT_ERROR
#error this header refuses
#endif
