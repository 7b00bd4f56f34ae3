/*
 * Implements the MUTEX calls on pthreads, with the recursive attribute so that a thread holding
 * the lock can take it again.
 */
#include "cmn/tarn/mutex.h"
int MUTEX_create(MUTEX* m){ pthread_mutexattr_t a; pthread_mutexattr_init(&a); pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE); pthread_mutex_init(&m->cs,&a); m->signature=0x6D757441u; return 0;}
void MUTEX_destroy(MUTEX* m){ pthread_mutex_destroy(&m->cs); m->signature=0x6D757446u;}
void MUTEX_lock(MUTEX* m){ pthread_mutex_lock(&m->cs);}
void MUTEX_unlock(MUTEX* m){ pthread_mutex_unlock(&m->cs);}
