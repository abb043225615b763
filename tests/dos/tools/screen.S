# Screen capture for the key driver, and its hooks on the BIOS keyboard interrupt and on
# DOS. The hooks run inside the child, with the child's DS, so they reach their own data
# through CS.

	.code16

	SCREEN_RECORD_SIZE = 2 + 80 * 25
	MAX_KEY_WAITS = 4
	KEYBOARD_VECTOR = 0x16 * 4
	DOS_VECTOR = 0x21 * 4
	BIOS_CURSOR = 0x450		# page 0 cursor, column then row, at 0000:0450

	.section .text.screen, "ax", @progbits

# ES:DI = a screen_record. Copies the cursor and the characters of the text screen.
# Clobbers AX, CX, SI, DI and DS.
capture_screen:
	cld
	xorw	%ax, %ax
	movw	%ax, %ds
	movw	BIOS_CURSOR, %ax
	stosw
	movw	$0xB800, %ax
	movw	%ax, %ds
	xorw	%si, %si
	movw	$80 * 25, %cx
1:	lodsw				# character and colour
	stosb
	loop	1b
	retw

# void save_screen(screen_record *record), the record in EAX
	.globl	save_screen
save_screen:
	pushl	%esi
	pushl	%edi
	movl	%eax, %edi
	pushw	%ds
	call	capture_screen
	popw	%ds
	popl	%edi
	popl	%esi
	retl

key_wait_hook:
	cmpb	$0x00, %ah
	je	1f
	cmpb	$0x10, %ah
	jne	3f
1:	pushw	%ax
	pushw	%bx
	pushw	%cx
	pushw	%si
	pushw	%di
	pushw	%ds
	pushw	%es
	movzbw	%cs:key_wait_count, %bx
	cmpw	$MAX_KEY_WAITS, %bx
	jae	2f
	incb	%cs:key_wait_count
	imulw	$SCREEN_RECORD_SIZE, %bx, %di
	addw	$key_wait_screens, %di
	pushw	%cs
	popw	%es
	call	capture_screen
	movw	%cs:stdout_write_count, %ax
	shlw	$1, %bx
	movw	%ax, %cs:key_wait_writes(%bx)
2:	popw	%es
	popw	%ds
	popw	%di
	popw	%si
	popw	%cx
	popw	%bx
	popw	%ax
3:	ljmp	*%cs:previous_keyboard_handler

# Counts the writes to handle 1 (INT 21h function 40h).
dos_call_hook:
	cmpb	$0x40, %ah
	jne	1f
	cmpw	$1, %bx
	jne	1f
	incw	%cs:stdout_write_count
1:	ljmp	*%cs:previous_dos_handler

# Points interrupt vector VECTOR at HANDLER, keeping the old one in PREVIOUS; ES = 0.
.macro hook vector, handler, previous
	movw	%es:\vector, %ax
	movw	%ax, \previous
	movw	%es:\vector + 2, %ax
	movw	%ax, \previous + 2
	movw	$\handler, %es:\vector
	movw	%cs, %es:\vector + 2
.endm

.macro unhook vector, previous
	movw	\previous, %ax
	movw	%ax, %es:\vector
	movw	\previous + 2, %ax
	movw	%ax, %es:\vector + 2
.endm

# void install_hooks(void) / void remove_hooks(void)
	.globl	install_hooks
install_hooks:
	xorw	%ax, %ax
	movw	%ax, %es
	cli
	hook	KEYBOARD_VECTOR, key_wait_hook, previous_keyboard_handler
	hook	DOS_VECTOR, dos_call_hook, previous_dos_handler
	sti
	pushw	%cs			# compiled code expects ES = DS
	popw	%es
	retl

	.globl	remove_hooks
remove_hooks:
	xorw	%ax, %ax
	movw	%ax, %es
	cli
	unhook	KEYBOARD_VECTOR, previous_keyboard_handler
	unhook	DOS_VECTOR, previous_dos_handler
	sti
	pushw	%cs
	popw	%es
	retl

# unsigned run_program(const char *path, const exec_parameters *parameters), the path in
# EAX and the parameters in EDX. INT 21h 4B00h. Returns 0, or the DOS error code. Early DOS versions return from EXEC
# with only CS:IP intact, so the stack and data segments are saved where CS reaches them.
	.globl	run_program
run_program:
	pushl	%ebp
	pushl	%ebx
	pushl	%esi
	pushl	%edi
	movl	%edx, %ebx
	movl	%eax, %edx
	pushw	%ds
	pushw	%es
	movw	%sp, %cs:saved_sp
	movw	%ss, %cs:saved_ss
	movw	$0x4B00, %ax
	int	$0x21
	cli
	movw	%cs:saved_ss, %ss
	movzwl	%cs:saved_sp, %esp
	sti
	popw	%es
	popw	%ds
	jc	1f
	xorw	%ax, %ax
1:	movzwl	%ax, %eax
	popl	%edi
	popl	%esi
	popl	%ebx
	popl	%ebp
	retl

	GUARD_PATTERN = 0x5A

# void fill_memory(unsigned short segment, unsigned short paragraphs), in EAX and EDX:
# fills the paragraphs from SEGMENT on with GUARD_PATTERN.
	.globl	fill_memory
fill_memory:
	pushl	%ebx
	pushl	%edi
	pushw	%es
	movw	%ax, %bx
1:	testw	%dx, %dx
	jz	2f
	movw	%bx, %es
	xorw	%di, %di
	movw	$16, %cx
	movb	$GUARD_PATTERN, %al
	rep stosb
	incw	%bx
	decw	%dx
	jmp	1b
2:	popw	%es
	popl	%edi
	popl	%ebx
	retl

# unsigned count_changed(unsigned short segment, unsigned short paragraphs), in EAX and
# EDX: how many bytes of those paragraphs no longer hold GUARD_PATTERN.
	.globl	count_changed
count_changed:
	pushl	%ebx
	pushl	%esi
	pushw	%ds
	movw	%ax, %bx
	xorl	%ecx, %ecx
1:	testw	%dx, %dx
	jz	4f
	movw	%bx, %ds
	xorw	%si, %si
2:	cmpb	$GUARD_PATTERN, (%si)
	je	3f
	incl	%ecx
3:	incw	%si
	cmpw	$16, %si
	jb	2b
	incw	%bx
	decw	%dx
	jmp	1b
4:	movl	%ecx, %eax
	popw	%ds
	popl	%esi
	popl	%ebx
	retl

	.section .bss.screen, "aw", @nobits
previous_keyboard_handler:
	.skip	4
previous_dos_handler:
	.skip	4
saved_sp:
	.skip	2
saved_ss:
	.skip	2

	.section .note.GNU-stack, "", @progbits
