# Entry point of a .COM program. DOS jumps here at offset 100h with CS = DS = ES = SS.

	.code16
	.section .text.start, "ax", @progbits
	.globl	_start
_start:
	cld				# compiled code expects string instructions to count up
	movw	psp_memory_top, %ax	# the segment just past the block DOS gave us
	movw	%cs, %bx
	subw	%bx, %ax		# paragraphs we own
	cmpw	$0x1000, %ax		# DOS puts SP near the top of the 64 KiB segment even
	jae	1f			# when the block is smaller, over memory another
	shlw	$4, %ax			# program owns: there, the stack starts at the top of
	movw	%ax, %sp		# the block instead
1:	movzwl	%sp, %esp		# DOS sets only SP; 32-bit code addresses through ESP
	movw	$bss_start, %di		# DOS leaves an earlier program's bytes in memory, so
	movw	$bss_end, %cx		# uninitialised data is cleared by hand
	subw	%di, %cx
	xorb	%al, %al
	rep stosb
	calll	apply_stdout_rule
	calll	main
	calll	exit			# main's result is already in EAX, where exit takes it

	.section .note.GNU-stack, "", @progbits
